// What the built VST 2 module tells a host, and its soft bypass: the same
// table for the Linux and the Windows module.
#include "support/TestSignal.h"
#include "vst2/Vst2Fixture.h"

namespace
{
using namespace quillfern::test;

using Vst2Table = Vst2ModuleFixture;

TEST_F (Vst2Table, RecordDescribesTheProduct)
{
    // fourCC puts the first character in the highest byte, so "VstP" is 0x56737450.
    EXPECT_EQ (fx.magic, fourCC ("VstP"));
    EXPECT_EQ (fx.numPrograms, 1);
    EXPECT_EQ (fx.numParams, 3);
    EXPECT_EQ (fx.numInputs, 2);
    EXPECT_EQ (fx.numOutputs, 2);
    // The sum of 0x1, 0x10, 0x20, 0x200 and 0x1000. Comparing the whole word also fails on an
    // extra flag, such as 0x100, which marks a synth.
    EXPECT_EQ (fx.flags, 0x1231); // editor, replacing, chunks, no sound in stop, double replacing
    EXPECT_EQ (fx.initialDelay, 0);
    EXPECT_EQ (fx.uniqueID, fourCC ("qFrn"));
    // 65537 is 0x010001, version 1.0.1 with one byte for each part.
    EXPECT_EQ (fx.version, 65537);
}

TEST_F (Vst2Table, AnswersTheHostsQueries)
{
    EXPECT_EQ (module.stringQuery (effGetEffectName), "Quillfern");
    EXPECT_EQ (module.stringQuery (effGetProductString), "Quillfern");
    EXPECT_EQ (module.stringQuery (effGetVendorString), "KORVIN-AUDIO");
    EXPECT_EQ (module.dispatch (effGetVendorVersion), 65537);
    EXPECT_EQ (module.dispatch (effGetPlugCategory), 1);

    // In VST 2 a canDo answer of -1 is a definite no, whereas 0 means "don't know", so 0 fails
    // here.
    for (const auto* midi : { "receiveVstEvents", "receiveVstMidiEvent", "receiveVstMidiEvents", "sendVstEvents",
                              "sendVstMidiEvent", "sendVstMidiEvents" })
        EXPECT_EQ (canDo (midi), -1) << midi;
    EXPECT_EQ (canDo ("bypass"), 1);

    // Sent at the numbers hosts use (44, 52, 57, 78, 79).
    EXPECT_EQ (effGetTailSize, 52);
    EXPECT_EQ (module.dispatch (effGetTailSize), 0);
    EXPECT_EQ (module.dispatch (effGetNumMidiInputChannels), 0);
    EXPECT_EQ (module.dispatch (effGetNumMidiOutputChannels), 0);
    EXPECT_EQ (module.dispatch (effKeysRequired), 0);

    EXPECT_EQ (module.dispatch (effGetProgram), 0);
    // stringQuery starts from a zeroed buffer, so this passes whether the effect writes an empty
    // name or nothing.
    EXPECT_EQ (module.stringQuery (effGetProgramName), "");
    EXPECT_EQ (module.stringQuery (effGetProgramNameIndexed, 0), "");
}

TEST_F (Vst2Table, ExposesTheThreeParametersByIndex)
{
    const struct
    {
        const char* name;
        float defaultValue;
        const char* display;
    } expected[] = { { "Enable", 1.0f, "On" }, { "Depth", 0.3f, "0.30" }, { "Snap", 0.6f, "0.60" } };
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (module.stringQuery (effGetParamName, i), expected[i].name);
        // The fixture makes a new effect for each test, so the current values are still the
        // defaults.
        EXPECT_FLOAT_EQ (fx.getParameter (&fx, i), expected[i].defaultValue);
        EXPECT_EQ (module.stringQuery (effGetParamDisplay, i), expected[i].display) << expected[i].name;
    }

    fx.setParameter (&fx, 1, 0.12345f);
    // The stored value is rounded to three decimals and the display to two. The tolerance is far
    // below the 0.00045 between 0.12345 and 0.123, so an unrounded value would fail.
    EXPECT_NEAR (fx.getParameter (&fx, 1), 0.123f, 1e-7f);
    EXPECT_EQ (module.stringQuery (effGetParamDisplay, 1), "0.12");
}

TEST_F (Vst2Table, AcceptsMatchingMonoOrStereoArrangementsOnly)
{
    // The effect reads this through a raw pointer, so the field order must match the VST 2 speaker
    // arrangement record: type, channel count, then speakers.
    struct Arrangement
    {
        int type, numChannels;
        t_fstSpeakerProperties speakers[8];
    };
    const struct
    {
        int inType, inChannels, outType, outChannels;
        t_fstPtrInt accepted;
    } cases[] = {
        { kSpeakerArrMono, 1, kSpeakerArrMono, 1, 1 },
        { kSpeakerArrStereo, 2, kSpeakerArrStereo, 2, 1 },
        { kSpeakerArrMono, 1, kSpeakerArrStereo, 2, 0 },
        { kSpeakerArrStereo, 2, kSpeakerArrMono, 1, 0 },
        { 19, 6, 19, 6, 0 }, // 5.1 as hosts number it
        { kSpeakerArrUserDefined, 4, kSpeakerArrUserDefined, 4, 0 },
    };

    for (const auto& c : cases)
    {
        Arrangement in {}, out {};
        in.type = c.inType;
        in.numChannels = c.inChannels;
        out.type = c.outType;
        out.numChannels = c.outChannels;
        // The input arrangement travels as an address in the integer value argument, the output
        // one in the pointer argument.
        EXPECT_EQ (module.dispatch (effSetSpeakerArrangement, 0, reinterpret_cast<t_fstPtrInt> (&in), &out), c.accepted)
            << c.inChannels << " -> " << c.outChannels;
    }
}

TEST_F (Vst2Table, HostSoftBypassPassesAudioUnchanged)
{
    const auto blockSize = 128;
    module.start (48000.0f, blockSize);
    const auto signal = testSignal (2, 2048);

    EXPECT_EQ (effSetBypass, 44);
    module.dispatch (effSetBypass, 0, 1);
    const auto bypassed = render<float> (signal, blockSize);
    // Exact equality leaves no room for a gain change, rounding or even one sample of delay.
    EXPECT_EQ (bypassed, signal);

    module.dispatch (effSetBypass, 0, 0);
    // The same signal must change once bypass is off; otherwise a module that just copies its
    // input would pass the check above.
    EXPECT_NE (render<float> (signal, blockSize), signal);
}

} // namespace
