// The engine's vector maths in SSE2, two doubles at a time: every x86-64 processor has it.
#include "engine/EnginePassKernel.h"

namespace quillfern::vectormath
{

namespace
{
    typedef double Doubles __attribute__ ((vector_size (16)));
    typedef std::uint64_t Words __attribute__ ((vector_size (16)));
} // namespace

const KernelTable sse2Kernels = KernelsOf<Doubles, Words>::table;

} // namespace quillfern::vectormath
