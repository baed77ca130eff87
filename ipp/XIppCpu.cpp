// Processor detection and the process-wide knobs of the primitives.
#include "ipp/XIppCpu.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace xipp {

namespace {

// SSE2 belongs to the x86-64 baseline, so only 32-bit builds test for it; targets that are not x86
// get the scalar level.
CpuLevel DetectCpuLevel()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    // The run-time check also asks the system whether it saves the wide registers.
    if (__builtin_cpu_supports("avx2"))
        return XIPP_CPU_AVX2;
#if defined(__x86_64__)
    return XIPP_CPU_SSE2;
#else
    return __builtin_cpu_supports("sse2") ? XIPP_CPU_SSE2 : XIPP_CPU_SCALAR;
#endif
#else
    return XIPP_CPU_SCALAR;
#endif
}

CpuLevel SupportedLevel()
{
    // Detection runs once, on the first call; the language makes this initialisation thread-safe.
    static const CpuLevel level = DetectCpuLevel();
    return level;
}

// -1 stands for no override, so GetCpuLevel then reports the supported level.
std::atomic<int> g_levelOverride{-1};
std::atomic<int> g_maxThreads{0};

} // namespace

CpuLevel GetSupportedCpuLevel()
{
    return SupportedLevel();
}

CpuLevel GetCpuLevel()
{
    int forced = g_levelOverride.load(std::memory_order_relaxed);
    CpuLevel supported = SupportedLevel();
    // The clamp happens here, on reading, because SetCpuLevel stores its value as given.
    if (forced < 0 || forced > supported)
        return supported;
    return static_cast<CpuLevel>(forced);
}

void SetCpuLevel(CpuLevel level)
{
    g_levelOverride.store(static_cast<int>(level), std::memory_order_relaxed);
}

void SetMaxThreads(int count)
{
    g_maxThreads.store(std::max(0, count), std::memory_order_relaxed);
}

int GetMaxThreads()
{
    int n = g_maxThreads.load(std::memory_order_relaxed);
    if (n > 0)
        return n;
    unsigned hw = std::thread::hardware_concurrency();
    // hardware_concurrency returns 0 when the count is unknown. The cap of 64 applies to this
    // automatic value, not to a count given to SetMaxThreads.
    return hw == 0 ? 1 : static_cast<int>(std::min(hw, 64u));
}

int ChooseThreadCount(int requested, int64_t workItems, int rows)
{
    int n;
    if (requested == 1)
        return 1;
    if (requested > 1) {
        n = requested;
    } else {
        // Starting a thread costs tens of microseconds; give each one enough work.
        const int64_t kWorkPerThread = 1 << 20;
        // 5,000,000 items / 1,048,576 give 4 threads; with 10 rows the next step lowers that to 10
        // / 4 = 2. Fewer than 1,048,576 items give 0, which the final max raises to 1.
        n = static_cast<int>(std::min<int64_t>(GetMaxThreads(), workItems / kWorkPerThread));
    }
    // at least a few rows per band
    n = std::min(n, std::max(1, rows / 4));
    return std::max(1, n);
}

Status CheckRegion(const void* src, int srcStep, const void* dst, int dstStep, Size roi,
                   int channels)
{
    if (!src || !dst)
        return XIPP_ERR_NULL_PTR;
    if (roi.width <= 0 || roi.height <= 0)
        return XIPP_ERR_SIZE;
    if (channels != 3 && channels != 4)
        return XIPP_ERR_CHANNELS;
    // 64-bit, because a width of 2^30 with 4 channels would overflow an int and make the step
    // comparison meaningless.
    const int64_t row = static_cast<int64_t>(roi.width) * channels;
    if (srcStep < row || dstStep < row)
        return XIPP_ERR_STEP;
    return XIPP_OK;
}

} // namespace xipp
