// The byte loop with AVX2, after the CRC of the read by Crc32Update: for
// processors without VPCLMULQDQ, or when the CRC is forced to another variant.

#include "kernels/x86/x86_kernels.h"

#if YENC_X86

#include "kernels/x86/avx2_vectors.h"

#define YENC_VECTOR_ISA YENC_AVX2_ISA
#define YENC_BYTE_LOOP ByteLoopAvx2

#include "kernels/x86/byte_loop_template.h"

#endif
