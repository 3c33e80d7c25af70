// The byte loop with SSSE3, after the CRC of the read by Crc32Update: for
// processors without AVX2 or PCLMULQDQ, or when the CRC is forced to another
// variant.

#include "kernels/x86/x86_kernels.h"

#if YENC_X86

#include "kernels/x86/ssse3_vectors.h"

#define YENC_VECTOR_ISA YENC_SSSE3_ISA
#define YENC_BYTE_LOOP ByteLoopSsse3

#include "kernels/x86/byte_loop_template.h"

#endif
