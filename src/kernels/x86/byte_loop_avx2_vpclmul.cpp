// The byte loop with AVX2 that computes the CRC of the read from the vectors
// it encodes, folding them with VPCLMULQDQ.

#include "kernels/x86/x86_kernels.h"

#if YENC_X86

#define YENC_AVX2_OFFSETS_BY_PDEP 1
#include "kernels/x86/avx2_vectors.h"

#define YENC_VECTOR_ISA YENC_AVX2_VPCLMUL_ISA
#define YENC_BYTE_LOOP ByteLoopAvx2Vpclmul
#define YENC_CRC FoldedCrc<Chunk>

#include "kernels/x86/folded_crc.h"

// The template, which uses the CRC that YENC_CRC names, comes after it.
#include "kernels/x86/byte_loop_template.h"

#endif
