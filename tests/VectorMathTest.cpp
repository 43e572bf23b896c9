// The engine's own exponential and logarithm on every instruction set the
// dispatch can pick: within their stated error bounds over the whole range,
// the C library's special values, and a value's result independent of the
// run it is computed in.
#include "engine/VectorMath.h"
#include "support/ScopedInstructionSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <random>
#include <vector>

namespace
{
using namespace quillfern;

// The bounds VectorMathKernels.h states, in units in the last place.
constexpr double expBoundUlp = 1.5;
constexpr double log10BoundUlp = 2.0;

constexpr double inf = std::numeric_limits<double>::infinity();

// |got - want| in units in the last place of want rounded to a double; in
// the subnormal range, in units of the smallest subnormal.
double ulpError (double got, long double want)
{
    if (std::isnan (got) || std::isinf (got) || std::isinf ((double) want))
        return got == (double) want ? 0.0 : inf;
    int exponent = 0;
    std::frexp ((double) want, &exponent);
    const auto ulp = std::ldexp (1.0L, std::max (exponent - 53, -1074));
    return static_cast<double> (std::fabs ((long double) got - want) / ulp);
}

std::vector<double> exponentialArguments()
{
    std::vector<double> x;
    for (double v = -745.2; v < 709.8; v += 0.00731) // the whole range, subnormal results included
        x.push_back (v);
    std::mt19937_64 random (7);
    std::uniform_real_distribution<double> gains (-60.0, 0.0); // the engine's own: gains in nepers
    for (int i = 0; i < 200000; ++i)
        x.push_back (gains (random));
    for (double v = -1e-6; v < 1e-6; v += 1.37e-9) // round 0, where exp is nearly 1
        x.push_back (v);
    return x;
}

std::vector<double> logarithmArguments()
{
    std::vector<double> x;
    std::mt19937_64 random (9);
    std::uniform_real_distribution<double> mantissa (1.0, 2.0);
    for (int e = -1074; e <= 1023; ++e) // every binade, subnormals included
        for (int i = 0; i < 40; ++i)
            x.push_back (std::ldexp (e < -1022 ? 1.0 : mantissa (random), e));
    std::uniform_real_distribution<double> levels (-8.0, 1.0); // the engine's own: 1e-8 to 10
    for (int i = 0; i < 300000; ++i)
        x.push_back (std::pow (10.0, levels (random)));
    for (double d = -1e-6; d < 1e-6; d += 1.37e-9) // round 1, where log10 is nearly 0
        x.push_back (1.0 + d);
    x.push_back (std::numeric_limits<double>::max());
    return x;
}

struct WorstError
{
    double ulp = 0.0, at = 0.0;
};

// The largest error of results y for arguments x against `reference`, in
// long double; printed, so that each set's figure shows in the test log.
template <typename Reference>
WorstError worstError (const char* name, const std::vector<double>& x, const std::vector<double>& y,
                       Reference reference)
{
    WorstError worst;
    for (size_t i = 0; i < x.size(); ++i)
    {
        const auto error = ulpError (y[i], reference ((long double) x[i]));
        if (error > worst.ulp)
            worst = { error, x[i] };
    }
    std::printf ("%s %s: largest error %.3f ulp at %.17g\n", vectormath::nameOf (vectormath::activeInstructionSet()),
                 name, worst.ulp, worst.at);
    return worst;
}

class VectorMath : public quillfern::test::OnEachInstructionSet
{
};

TEST_P (VectorMath, ExpIsWithinItsBoundOverTheWholeRange)
{
    const auto x = exponentialArguments();
    std::vector<double> y (x.size());
    vectormath::scaledExp (x.data(), y.data(), static_cast<int> (x.size()), 1.0);

    const auto worst = worstError ("exp", x, y, [] (long double v) { return std::exp (v); });
    EXPECT_LE (worst.ulp, expBoundUlp) << "at " << worst.at;

    // The scale is applied before the exponential: dB to gain.
    const double db[] = { -6.0, 0.0, 20.0 };
    double gains[3];
    vectormath::scaledExp (db, gains, 3, std::log (10.0) / 20.0);
    EXPECT_NEAR (gains[0], 0.50118723362727224, 1e-16);
    EXPECT_EQ (gains[1], 1.0);
    EXPECT_NEAR (gains[2], 10.0, 1e-14);
}

TEST_P (VectorMath, Log10IsWithinItsBoundOverTheWholeRange)
{
    const auto x = logarithmArguments();
    std::vector<double> y (x.size());
    vectormath::log10 (x.data(), y.data(), static_cast<int> (x.size()));

    const auto worst = worstError ("log10", x, y, [] (long double v) { return std::log10 (v); });
    EXPECT_LE (worst.ulp, log10BoundUlp) << "at " << worst.at;
}

TEST_P (VectorMath, SpecialValuesAreTheCLibrarys)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const std::pair<double, double> exps[] = {
        { 0.0, 1.0 },    { -0.0, 1.0 },
        { -inf, 0.0 },   { inf, inf },
        { 710.0, inf },  { 1e300, inf },
        { -746.0, 0.0 }, { -1e300, 0.0 },
        { nan, nan },    { -745.0, 4.9406564584124654e-324 }, // the smallest subnormal
    };
    const std::pair<double, double> logs[] = {
        { 1.0, 0.0 }, { 0.0, -inf }, { -0.0, -inf }, { inf, inf }, { -1.0, nan }, { -inf, nan }, { nan, nan },
    };

    for (const auto& [in, want] : exps)
    {
        double got = 0.0;
        vectormath::scaledExp (&in, &got, 1, 1.0);
        EXPECT_TRUE (got == want || (std::isnan (got) && std::isnan (want))) << "exp (" << in << ") = " << got;
    }
    for (const auto& [in, want] : logs)
    {
        double got = 0.0;
        vectormath::log10 (&in, &got, 1);
        EXPECT_TRUE (got == want || (std::isnan (got) && std::isnan (want))) << "log10 (" << in << ") = " << got;
    }

    double largest = 0.0;
    const auto finiteMax = std::log (std::numeric_limits<double>::max()) * (1.0 - 1e-15);
    vectormath::scaledExp (&finiteMax, &largest, 1, 1.0);
    EXPECT_TRUE (std::isfinite (largest));
}

// Every count from 1 to past a few vectors, in place and not: each value's
// result is the one it has alone.
TEST_P (VectorMath, AValuesResultDoesNotDependOnItsRun)
{
    // Half of them of a few dB, where exp needs no reduction, among others
    // that need it, and across the edge between both.
    std::mt19937_64 random (3);
    std::uniform_real_distribution<double> values (-30.0, 30.0), small (-0.8, 0.8);
    for (int count = 1; count <= 37; ++count)
    {
        std::vector<double> x ((size_t) count);
        for (auto& v : x)
            v = random() % 2 ? values (random) : small (random);

        std::vector<double> exps ((size_t) count), logs ((size_t) count), inPlace = x;
        vectormath::scaledExp (x.data(), exps.data(), count, 0.5);
        vectormath::log10 (exps.data(), logs.data(), count);
        vectormath::scaledExp (inPlace.data(), inPlace.data(), count, 0.5);

        for (size_t i = 0; i < (size_t) count; ++i)
        {
            double alone = 0.0, logAlone = 0.0;
            vectormath::scaledExp (&x[i], &alone, 1, 0.5);
            vectormath::log10 (&alone, &logAlone, 1);
            ASSERT_EQ (exps[i], alone) << count << " values, value " << i;
            ASSERT_EQ (inPlace[i], alone) << count << " values, value " << i;
            ASSERT_EQ (logs[i], logAlone) << count << " values, value " << i;
        }
    }
}

QUILLFERN_ON_EACH_INSTRUCTION_SET (VectorMath);

// Every set gives exactly SSE2's bits, wherever the values lie: the whole
// ranges above, the edges of overflow and underflow, subnormals, zeros and
// the special values.
TEST (VectorMathAcrossSets, ExpAndLog10GiveTheSameBitsOnEverySet)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const double edges[] = { 0.0,
                             -0.0,
                             inf,
                             -inf,
                             nan,
                             709.78,
                             709.7827128933840,
                             709.79,
                             -708.39,
                             -745.13,
                             -745.1332191019412,
                             -745.14,
                             4.9406564584124654e-324,
                             2.2250738585072014e-308,
                             2.2250738585072009e-308,
                             1e-310,
                             std::numeric_limits<double>::max(),
                             -1.0,
                             1.0,
                             1e-8 };
    auto arguments = exponentialArguments();
    for (const auto x : logarithmArguments())
        arguments.push_back (x);
    for (const auto x : edges)
        arguments.push_back (x);
    const auto count = static_cast<int> (arguments.size());

    const auto results = [&] (vectormath::InstructionSet set)
    {
        quillfern::test::ScopedInstructionSet scope (set);
        std::vector<double> both (2 * arguments.size());
        vectormath::scaledExp (arguments.data(), both.data(), count, 1.0);
        vectormath::log10 (arguments.data(), both.data() + count, count);
        return both;
    };

    const auto want = results (vectormath::InstructionSet::sse2);
    std::string compared = "sse2";
    for (const auto set : quillfern::test::allInstructionSets)
    {
        if (set == vectormath::InstructionSet::sse2)
            continue;
        if (! vectormath::isSupported (set))
        {
            std::printf ("not compared: this processor has no %s\n", vectormath::nameOf (set));
            continue;
        }
        compared += std::string (", ") + vectormath::nameOf (set);
        const auto got = results (set);
        for (size_t i = 0; i < want.size(); ++i)
            ASSERT_EQ (std::memcmp (&want[i], &got[i], sizeof (double)), 0)
                << vectormath::nameOf (set) << (i < arguments.size() ? " exp (" : " log10 (")
                << arguments[i % arguments.size()] << "): " << got[i] << " against " << want[i];
    }
    std::printf ("exp and log10 give the same bits for %d values on: %s\n", count, compared.c_str());
    if (compared == "sse2")
        GTEST_SKIP() << "this processor has only SSE2: nothing to compare it with";
}

TEST (VectorMathDispatch, PicksTheWidestSetThisProcessorHas)
{
    auto widest = vectormath::InstructionSet::sse2;
    for (const auto set : quillfern::test::allInstructionSets)
        if (vectormath::isSupported (set))
            widest = set;
    EXPECT_EQ (vectormath::activeInstructionSet(), widest);
    EXPECT_TRUE (vectormath::isSupported (vectormath::InstructionSet::sse2));
    std::printf ("vector maths in use: %s\n", vectormath::nameOf (vectormath::activeInstructionSet()));
}

} // namespace
