// The engine's vector maths in AVX2 with FMA, four doubles at a time (compiled with -mavx2 -mfma).
#include "engine/EnginePassKernel.h"

namespace quillfern::vectormath
{

namespace
{
    typedef double Doubles __attribute__ ((vector_size (32)));
    typedef std::uint64_t Words __attribute__ ((vector_size (32)));
} // namespace

const KernelTable avx2Kernels = KernelsOf<Doubles, Words>::table;

} // namespace quillfern::vectormath
