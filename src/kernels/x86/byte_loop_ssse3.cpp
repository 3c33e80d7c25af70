// The byte loop with SSSE3, for processors without AVX2: the text of each
// vector made by byte shuffles, as in the AVX2 loops.

#include "kernels/x86/x86_kernels.h"

#if YENC_X86

#include "kernels/x86/ssse3_vectors.h"

#define YENC_VECTOR_ISA YENC_SSSE3_ISA
#define YENC_BYTE_LOOP ByteLoopSsse3

#include "kernels/x86/byte_loop_template.h"

#endif
