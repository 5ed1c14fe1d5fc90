#pragma once

// Kernels that run on every block come in two builds where the compiler can make them: the
// baseline x86-64 one and one with AVX2, chosen at run time by this flag. AVX2 without fused
// multiply-add gives bit-identical results. The choice is a plain flag rather than an ifunc,
// which sanitizer builds cannot resolve; it is set while the library is loaded, and until then
// reads false, so the baseline build runs, which is equally correct.
#if defined(__x86_64__) && defined(__GNUC__)
#define ORVELLA_AVX2_KERNELS 1

namespace Avx2Dispatch
{
extern const bool available;
}
#endif
