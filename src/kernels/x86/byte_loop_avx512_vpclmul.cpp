// The byte loop with AVX-512 that computes the CRC of the read from the
// vectors it encodes, folding them with VPCLMULQDQ on 512-bit registers.

#include "kernels/x86/x86_kernels.h"

#if YENC_X86 && defined(__x86_64__)

#include "kernels/x86/avx512_vectors.h"

#define YENC_VECTOR_ISA YENC_AVX512_VPCLMUL_ISA
#define YENC_BYTE_LOOP ByteLoopAvx512Vpclmul
#define YENC_CRC FoldedCrc<Chunk>

#include "kernels/x86/folded_crc.h"

// The template, which uses the CRC that YENC_CRC names, comes after it.
#include "kernels/x86/byte_loop_template.h"

#endif
