#pragma once

// Kernels that run on every block come in two builds where the compiler can make them: the
// baseline x86-64 one and one with AVX2 (and the fused multiply-add every AVX2 processor has),
// chosen at run time by this flag. Kernels that use fused multiply-add say so; every other one
// gives bit-identical results in both builds. The choice is a plain flag rather than an ifunc,
// which sanitizer builds cannot resolve; it is set while the library is loaded, and until then
// reads false, so the baseline build runs, which is equally correct.
//
// ORVELLA_KERNELS=baseline in the environment keeps the flag down, so that a machine with AVX2
// runs the tests of the baseline build too. (AVX-512 builds were measured and left out: on
// this class of Xeon they make the passes twice as fast but lower the core's clock, and the
// engine as a whole ran about 10% slower.)
#if defined(__x86_64__) && defined(__GNUC__)
#define ORVELLA_AVX2_KERNELS 1

namespace Avx2Dispatch
{
extern const bool available;
}
#endif
