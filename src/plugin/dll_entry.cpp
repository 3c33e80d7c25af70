// The DLL entry routine: success for every reason, and nothing else. All
// set-up waits for REALPluginMain.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
