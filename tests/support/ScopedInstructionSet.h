#pragma once

#include "engine/VectorMath.h"

#include <gtest/gtest.h>

#include <string>

namespace quillfern::test
{

// Every instruction set the engine's vector maths can pick, for tests that
// run once on each.
inline constexpr vectormath::InstructionSet allInstructionSets[] = {
    vectormath::InstructionSet::sse2,
    vectormath::InstructionSet::avx2,
    vectormath::InstructionSet::avx512,
};

inline std::string instructionSetName (vectormath::InstructionSet set)
{
    return vectormath::nameOf (set);
}

// Makes the engine use one instruction set for as long as it lives, where
// this processor has it, and restores the one in use before.
class ScopedInstructionSet
{
public:
    explicit ScopedInstructionSet (vectormath::InstructionSet set) noexcept
        : previous (vectormath::activeInstructionSet()), used (vectormath::useInstructionSet (set))
    {
    }
    ~ScopedInstructionSet() { vectormath::useInstructionSet (previous); }

    bool inUse() const noexcept { return used; }

    ScopedInstructionSet (const ScopedInstructionSet&) = delete;
    ScopedInstructionSet& operator= (const ScopedInstructionSet&) = delete;

private:
    vectormath::InstructionSet previous;
    bool used;
};

// A fixture whose tests run once on each instruction set, skipped where this
// processor lacks it; instantiate with onEachInstructionSet.
class OnEachInstructionSet : public ::testing::TestWithParam<vectormath::InstructionSet>
{
protected:
    void SetUp() override
    {
        if (! scope.inUse())
            GTEST_SKIP() << "this processor has no " << vectormath::nameOf (GetParam());
    }

private:
    ScopedInstructionSet scope { GetParam() };
};

#define QUILLFERN_ON_EACH_INSTRUCTION_SET(fixture)                                                                     \
    INSTANTIATE_TEST_SUITE_P (EachInstructionSet, fixture, ::testing::ValuesIn (quillfern::test::allInstructionSets),  \
                              [] (const auto& test) { return quillfern::test::instructionSetName (test.param); })

} // namespace quillfern::test
