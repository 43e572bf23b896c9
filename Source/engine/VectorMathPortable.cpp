// scaledExp where the C library has no vector maths library: one value at a
// time through std::exp, which the compiler may still unroll. A value's
// result depends only on the value, never on its place in the run.
#include "engine/VectorMath.h"

#include <cmath>

namespace quillfern::vectormath
{

void scaledExp (const double* in, double* out, int count, double scale) noexcept
{
    for (int i = 0; i < count; ++i)
        out[i] = std::exp (in[i] * scale);
}

} // namespace quillfern::vectormath
