// Picks the kernels for this processor once, while the library loads, so that
// the audio thread only ever reads a pointer.
#include "engine/VectorMath.h"

#include "engine/VectorMathSets.h"

#include <atomic>
#include <initializer_list>

namespace quillfern::vectormath
{

namespace
{
    const KernelTable& kernelsOf (InstructionSet set) noexcept
    {
        switch (set)
        {
        case InstructionSet::avx512:
            return avx512Kernels;
        case InstructionSet::avx2:
            return avx2Kernels;
        case InstructionSet::sse2:
            break;
        }
        return sse2Kernels;
    }

    // Both ask the system too: a set counts only where it saves the wider registers.
    bool processorSupports (InstructionSet set) noexcept
    {
        __builtin_cpu_init();
        switch (set)
        {
        case InstructionSet::avx512:
            // Its code is built with AVX2 and FMA as well, which the compiler may use.
            return __builtin_cpu_supports ("avx512f") != 0 && processorSupports (InstructionSet::avx2);
        case InstructionSet::avx2:
            return __builtin_cpu_supports ("avx2") != 0 && __builtin_cpu_supports ("fma") != 0;
        case InstructionSet::sse2:
            break;
        }
        return true;
    }

    InstructionSet bestSupported() noexcept
    {
        for (const auto set : { InstructionSet::avx512, InstructionSet::avx2 })
            if (processorSupports (set))
                return set;
        return InstructionSet::sse2;
    }

    // SSE2 from the start, so that nothing can run before the choice is made.
    std::atomic<InstructionSet> active { InstructionSet::sse2 };
    std::atomic<const KernelTable*> kernels { &sse2Kernels };

    const bool chosen = useInstructionSet (bestSupported());
} // namespace

void scaledExp (const double* in, double* out, int count, double scale) noexcept
{
    kernels.load (std::memory_order_relaxed)->scaledExp (in, out, count, scale);
}

void log10 (const double* in, double* out, int count) noexcept
{
    kernels.load (std::memory_order_relaxed)->log10 (in, out, count);
}

TargetsFound findTargets (const double* inL, const double* inR, int count, const StageCurve& curve, double skipBelow,
                          double* targetsL, double* targetsR, bool cleanInputs) noexcept
{
    const auto* table = kernels.load (std::memory_order_relaxed);
    return (cleanInputs ? table->findCleanedTargets : table->findTargets) (inL, inR, count, curve, skipBelow, targetsL,
                                                                           targetsR);
}

void runPass (const EnginePass& pass) noexcept
{
    kernels.load (std::memory_order_relaxed)->runPass (pass);
}

bool allEqual (const double* values, int count) noexcept
{
    return kernels.load (std::memory_order_relaxed)->allEqual (values, count);
}

InstructionSet activeInstructionSet() noexcept
{
    return active.load();
}

bool isSupported (InstructionSet set) noexcept
{
    return processorSupports (set);
}

bool useInstructionSet (InstructionSet set) noexcept
{
    if (! processorSupports (set))
        return false;
    active = set;
    kernels = &kernelsOf (set);
    return true;
}

const char* nameOf (InstructionSet set) noexcept
{
    switch (set)
    {
    case InstructionSet::avx512:
        return "avx512";
    case InstructionSet::avx2:
        return "avx2";
    case InstructionSet::sse2:
        break;
    }
    return "sse2";
}

} // namespace quillfern::vectormath
