// The byte loop with SSSE3 that computes the CRC of the read from the vectors
// it encodes, folding them with PCLMULQDQ: for the processors of both without
// AVX2.

#include "kernels/x86/x86_kernels.h"

#if YENC_X86

#include "kernels/x86/ssse3_vectors.h"

#define YENC_VECTOR_ISA YENC_SSSE3_PCLMUL_ISA
#define YENC_BYTE_LOOP ByteLoopSsse3Pclmul
#define YENC_CRC FoldedCrc<Chunk>

#include "kernels/x86/folded_crc.h"

// The template, which uses the CRC that YENC_CRC names, comes after it.
#include "kernels/x86/byte_loop_template.h"

#endif
