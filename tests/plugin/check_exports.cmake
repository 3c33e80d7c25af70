# Fails unless the plugin library exports REALPluginMain and nothing else; a
# DLL must also import from system DLLs only, so that it loads on a bare Windows,
# and from KERNEL32 just the routines listed below.
#
#   cmake -DPLUGIN=<library> -DFORMAT=elf -DTOOL=<nm> -P check_exports.cmake
#   cmake -DPLUGIN=<library> -DFORMAT=pe -DTOOL=<objdump> -P check_exports.cmake

cmake_minimum_required(VERSION 3.25)

foreach(required PLUGIN FORMAT TOOL)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "check_exports.cmake needs -D${required}=...")
  endif()
endforeach()

function(run_tool output)
  execute_process(COMMAND ${TOOL} ${ARGN} ${PLUGIN}
    OUTPUT_VARIABLE text ERROR_VARIABLE errors RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${TOOL} failed on ${PLUGIN}: ${errors}")
  endif()
  string(REPLACE ";" "," text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(${output} "${lines}" PARENT_SCOPE)
endfunction()

# The library's own file calls and start-up look-ups, GetLastError among them
# (it tells a failed GetFileSize or SetFilePointer from a size or position), and what the C and C++ runtimes
# linked into the DLL use.
set(expected_kernel32_imports
  CloseHandle CreateFileA DeleteCriticalSection DeleteFileA EnterCriticalSection FlushFileBuffers FreeLibrary
  GetFileSize GetLastError GetModuleHandleA GetProcAddress GetVersion InitializeCriticalSection LeaveCriticalSection
  LoadLibraryA ReadFile SetEndOfFile SetFilePointer Sleep TlsGetValue VirtualProtect VirtualQuery WriteFile)

set(exports "")
set(imports "")
set(kernel32_imports "")
if(FORMAT STREQUAL "elf")
  # Each defined dynamic symbol is a line "<address> <type> <name>".
  run_tool(lines -D --defined-only)
  foreach(line IN LISTS lines)
    if(line MATCHES "^[0-9a-fA-F]+ [A-Za-z] ([^ ]+)$")
      list(APPEND exports "${CMAKE_MATCH_1}")
    endif()
  endforeach()
elseif(FORMAT STREQUAL "pe")
  run_tool(lines -p)
  set(in_names FALSE)
  foreach(line IN LISTS lines)
    if(NOT DEFINED address_count AND line MATCHES "^[ \t]*Export Address Table[ \t]+([0-9a-fA-F]+)$")
      # First under "Number in:": the count of exported addresses, by name or
      # by ordinal alike. Later a line of that name gives the table's address.
      math(EXPR address_count "0x${CMAKE_MATCH_1}")
    elseif(line MATCHES "^\\[Ordinal/Name Pointer\\] Table")
      set(in_names TRUE)
    elseif(in_names AND line MATCHES "^[ \t]+\\[ *[0-9]+\\] (.+)$")
      list(APPEND exports "${CMAKE_MATCH_1}")
    elseif(in_names)
      set(in_names FALSE)
    endif()
    if(line MATCHES "^[ \t]*DLL Name: (.+)$")
      list(APPEND imports "${CMAKE_MATCH_1}")
      string(TOLOWER "${CMAKE_MATCH_1}" importing)
    elseif(importing STREQUAL "kernel32.dll" AND line MATCHES "^\t[0-9a-fA-F]+\t +[0-9]+ +([A-Za-z0-9_]+)")
      list(APPEND kernel32_imports "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  if(NOT DEFINED address_count OR NOT address_count EQUAL 1)
    message(FATAL_ERROR "${PLUGIN} exports ${address_count} addresses; only REALPluginMain may be exported")
  endif()
else()
  message(FATAL_ERROR "unknown FORMAT ${FORMAT}: elf or pe")
endif()

if(NOT exports STREQUAL "REALPluginMain")
  message(FATAL_ERROR "${PLUGIN} exports [${exports}]; only REALPluginMain may be exported")
endif()

set(system_dlls kernel32.dll msvcrt.dll user32.dll advapi32.dll ntdll.dll)
foreach(dll IN LISTS imports)
  string(TOLOWER "${dll}" lowered)
  if(NOT lowered IN_LIST system_dlls)
    message(FATAL_ERROR "${PLUGIN} imports from ${dll}, which is no system DLL (imports: ${imports})")
  endif()
endforeach()
if(FORMAT STREQUAL "pe" AND imports STREQUAL "")
  message(FATAL_ERROR "${TOOL} shows no import table in ${PLUGIN}")
endif()
if(FORMAT STREQUAL "pe")
  list(SORT kernel32_imports)
  list(SORT expected_kernel32_imports)
  if(NOT kernel32_imports STREQUAL expected_kernel32_imports)
    message(FATAL_ERROR "${PLUGIN} imports [${kernel32_imports}] from KERNEL32.dll, "
                        "where [${expected_kernel32_imports}] is expected")
  endif()
endif()

message(STATUS "${PLUGIN}: exports [${exports}], imports [${imports}]")
