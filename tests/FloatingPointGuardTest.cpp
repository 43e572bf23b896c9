// The guard every host call into the plug-in holds: inside it nothing traps
// and denormals are flushed, in the SSE and the x87 unit alike; outside it
// the caller finds its own modes and flags as it left them.
#include "engine/FloatingPointGuard.h"
#include "support/UnmaskedTraps.h"

#include <gtest/gtest.h>

#include <cfenv>

namespace
{

TEST (FloatingPointGuard, MasksEveryTrapInsideAndGivesTheCallerItsStateBack)
{
    quillfern::test::ScopedUnmaskedTraps traps ("inside the guard");
    volatile double zero = 0.0, one = 1.0, three = 3.0, huge = 1e308, tiny = 1e-310;
    volatile long double wideZero = 0.0L;

    std::feclearexcept (FE_ALL_EXCEPT);
    volatile double third = one / three; // the caller's own flag: inexact
    static_cast<void> (third);

    double flushed = 1.0;
    {
        const quillfern::ScopedFloatingPointGuard guard;
        volatile double r = zero / zero;              // invalid
        r = 1.0 / zero;                               // division by zero
        r = huge * 10.0;                              // overflow
        volatile long double w = wideZero / wideZero; // invalid, in the x87 unit
        w = 1.0L / wideZero;
        static_cast<void> (r);
        static_cast<void> (w);
        flushed = tiny * one;
    }

    traps.now ("after the guard");
    EXPECT_EQ (flushed, 0.0);
    EXPECT_EQ (std::fetestexcept (FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW), 0);
    EXPECT_NE (std::fetestexcept (FE_INEXACT), 0);
    EXPECT_TRUE (quillfern::test::ScopedUnmaskedTraps::unmasked());
    EXPECT_NE (tiny * one, 0.0); // denormals are the caller's again
}

} // namespace
