// The engine's vector maths in AVX-512F, eight doubles at a time (compiled with -mavx512f).
#include "engine/EnginePassKernel.h"

namespace quillfern::vectormath
{

namespace
{
    typedef double Doubles __attribute__ ((vector_size (64)));
    typedef std::uint64_t Words __attribute__ ((vector_size (64)));
} // namespace

const KernelTable avx512Kernels = KernelsOf<Doubles, Words>::table;

} // namespace quillfern::vectormath
