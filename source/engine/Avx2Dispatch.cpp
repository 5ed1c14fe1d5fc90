#include "Avx2Dispatch.h"

#ifdef ORVELLA_AVX2_KERNELS
namespace
{
bool cpuHasAvx2()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}
} // namespace

const bool Avx2Dispatch::available = cpuHasAvx2();
#endif
