/*
 * Sets the kernel flag once, from the processor's features and an environment variable.
 */
#include "Avx2Dispatch.h"

#ifdef ORVELLA_AVX2_KERNELS
#include <cstdlib>
#include <string_view>

namespace
{
bool baselineRequested()
{
    const char* value = std::getenv("ORVELLA_KERNELS");
    return value != nullptr && std::string_view(value) == "baseline";
}

bool cpuHasAvx2AndFma()
{
    // This runs during static initialisation, when the data __builtin_cpu_supports reads may not
    // be filled in yet.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}
} // namespace

const bool Avx2Dispatch::available = cpuHasAvx2AndFma() && !baselineRequested();
#endif
