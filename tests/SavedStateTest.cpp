// The saved state: the exact bytes stored in projects, and restoring from
// anything a project file may hold.
#include "engine/QuillfernAudioProcessor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace
{
// Checks that a processor's three parameters survive being saved to bytes and restored from bytes.
// Tests put values in with setValues, save with getStateInformation, feed a block to
// setStateInformation and read the outcome with valuesOf. Blocks come from a live processor, from
// stored fixture files, or from blockWithXml, which can also build damaged ones. The restore table
// runs each block on a new processor set to known starting values, so both a changed and an
// untouched parameter can be recognised.
struct Values
{
    bool enable;
    float depth, snap;
};

Values valuesOf (QuillfernAudioProcessor& p)
{
    return { p.enableParam->get(), p.depthParam->get(), p.snapParam->get() };
}

void setValues (QuillfernAudioProcessor& p, Values v)
{
    *p.enableParam = v.enable;
    *p.depthParam = v.depth;
    *p.snapParam = v.snap;
}

// Load failures are not reported here: a file that cannot be read leaves the block empty, so it is
// up to the caller's assertions to notice.
juce::MemoryBlock fixture (const char* name)
{
    juce::MemoryBlock block;
    juce::File (QUILLFERN_FIXTURES_DIR).getChildFile (name).loadFileAsData (block);
    return block;
}

// Builds the stored layout by hand: a four-byte marker, a four-byte text length, the text, and one
// closing zero byte. lengthAdjustment changes only the length field, never the text, so minus the
// text size stores 0 and a further -5 stores a negative length.
juce::MemoryBlock blockWithXml (const std::string& xml, int lengthAdjustment = 0)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt (static_cast<int> (xml.size()) + lengthAdjustment);
    out.write (xml.data(), xml.size());
    out.writeByte (0);
    return block;
}

// The spacing matters because results are compared byte for byte: one space after the declaration,
// one after the tag name, and no line breaks.
std::string stateXml (const std::string& attributes, const std::string& tag = "MYPLUGINSETTINGS")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <" + tag + " " + attributes + "/>";
}

TEST (SavedState, DefaultStateIsTheStoredBlockByteForByte)
{
    QuillfernAudioProcessor processor;
    juce::MemoryBlock saved;
    saved.setSize (1000, true); // earlier content must not survive
    processor.getStateInformation (saved);

    const auto expected = fixture ("state-default-1.0.1.bin");
    // 137 is 8 header bytes, 128 characters of XML and the closing zero. The text comparison below
    // relies on the same split, skipping 8 bytes and reading 128.
    ASSERT_EQ (expected.getSize(), 137u);
    EXPECT_EQ (saved, expected);
    EXPECT_EQ (std::string (static_cast<const char*> (saved.getData()) + 8, 128),
               stateXml ("dbEnable=\"1\" dbDepth=\"0.300000011920929\" dbRatio=\"0.6000000238418579\""));
}

TEST (SavedState, ValuesAreWrittenAsTheFrameworkFormatsDoubles)
{
    // Parameters are floats but are written as doubles, so the text shows the nearest float's
    // value: 0.3f becomes 0.300000011920929, not 0.3. Whole numbers keep one decimal, as in 1.0.
    const std::pair<float, const char*> cases[] = {
        { 0.0f, "0.0" },
        { 1.0f, "1.0" },
        { 0.5f, "0.5" },
        { 0.3f, "0.300000011920929" },
        { 0.6f, "0.6000000238418579" },
        { 0.123f, "0.1230000033974648" },
        { 0.05f, "0.05000000074505806" },
        { 0.001f, "0.001000000047497451" },
    };

    for (const auto& [value, text] : cases)
    {
        QuillfernAudioProcessor processor;
        // The same value goes to depth and snap, so each case checks the formatting of both
        // attributes. Enable is off and must be written as 0, without a decimal point.
        setValues (processor, { false, value, value });
        juce::MemoryBlock saved;
        processor.getStateInformation (saved);
        const auto expected =
            blockWithXml (stateXml (std::string ("dbEnable=\"0\" dbDepth=\"") + text + "\" dbRatio=\"" + text + "\""));
        EXPECT_EQ (saved, expected) << text;
    }
}

TEST (SavedState, RoundTripReproducesEveryValue)
{
    // The fixed seed makes a failing run repeatable. Steps of 0 to 1000 divided by 1000 land on
    // the 0.001 grid, both ends included, so snapping on restore has nothing to move.
    std::mt19937 random (7);
    std::uniform_int_distribution<int> step (0, 1000);

    // Both processors live through all 200 rounds, so each restore has to replace what the round
    // before left behind.
    QuillfernAudioProcessor source, destination;
    for (int i = 0; i < 200; ++i)
    {
        setValues (source, { i % 2 == 0, step (random) / 1000.0f, step (random) / 1000.0f });

        juce::MemoryBlock saved;
        source.getStateInformation (saved);
        destination.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));

        // The comparison is exact, without a tolerance: the decimal text must lead back to the
        // very same float.
        const auto a = valuesOf (source), b = valuesOf (destination);
        ASSERT_EQ (a.enable, b.enable);
        ASSERT_EQ (a.depth, b.depth);
        ASSERT_EQ (a.snap, b.snap);
    }
}

TEST (SavedState, StoredBlocksFromReleasesKeepLoading)
{
    QuillfernAudioProcessor processor;
    const auto custom = fixture ("state-custom-1.0.1.bin");
    processor.setStateInformation (custom.getData(), static_cast<int> (custom.getSize()));
    const auto v = valuesOf (processor);
    EXPECT_FALSE (v.enable);
    EXPECT_EQ (v.depth, 0.123f);
    EXPECT_EQ (v.snap, 1.0f);

    const auto defaults = fixture ("state-default-1.0.1.bin");
    // Loading into the same processor shows that a second restore replaces the first: enable goes
    // from off to on, depth from 0.123 to 0.3 and snap from 1.0 to 0.6.
    processor.setStateInformation (defaults.getData(), static_cast<int> (defaults.getSize()));
    const auto d = valuesOf (processor);
    EXPECT_TRUE (d.enable);
    EXPECT_EQ (d.depth, 0.3f);
    EXPECT_EQ (d.snap, 0.6f);
}

// One row of the restore table. startEnabled is needed where starting with enable off would hide
// the result: "only depth" must leave it on, and "enable not a number" must turn it off.
struct RestoreCase
{
    const char* what;
    juce::MemoryBlock data;
    Values expected;
    bool startEnabled = false;
};

// Every case starts from Depth 0.7, Snap 0.2, and Enable off unless it says.
const Values start { false, 0.7f, 0.2f };

// Our three attributes among thousands of others, with children after them.
std::string paddedXml (size_t bytes)
{
    std::string xml = R"(<MYPLUGINSETTINGS dbEnable="1" dbDepth="0.25" dbRatio="0.75")";
    // Attributes fill the first half of the size and children the rest. The running number keeps
    // the names distinct, since a repeated attribute would make the whole text malformed.
    for (int i = 0; xml.size() < bytes / 2; ++i)
        xml += " a" + std::to_string (i) + "=\"0.5\"";
    xml += ">";
    // Each child carries its own dbDepth of 0.9. A reader that looked beyond the root's attributes
    // would end with that instead of the expected 0.25.
    while (xml.size() < bytes)
        xml += R"(<dbDepth dbDepth="0.9">text &amp; more</dbDepth>)";
    return xml + "</MYPLUGINSETTINGS>";
}

std::vector<RestoreCase> restoreCases()
{
    const auto valid = blockWithXml (stateXml (R"(dbEnable="1" dbDepth="0.25" dbRatio="0.75")"));
    auto wrongMagic = valid;
    // Only the first marker byte differs, so a rejection can come from nothing else in the block.
    static_cast<char*> (wrongMagic.getData())[0] = 'X';
    const juce::MemoryBlock eightBytes (valid.getData(), 8);
    const std::string full = stateXml (R"(dbEnable="1" dbDepth="0.25" dbRatio="0.75")");

    // A missing attribute leaves its parameter alone, while one that is present but not a number
    // counts as 0: "abc" gives depth 0.0, not the starting 0.7. Numbers are limited to 0 to 1 and
    // snapped to steps of 0.001, so 5 becomes 1.0 and 0.12345 becomes 0.123. Enable is on for 0.5
    // and even for -3. The truncated block keeps 60 bytes, 8 of header and 52 of text, which ends
    // inside the root's tag name, whereas an overlong length field over complete text still loads.
    return {
        { "empty", {}, start },
        { "header only", eightBytes, start },
        { "wrong magic", wrongMagic, start },
        { "zero length", blockWithXml (full, -static_cast<int> (full.size())), start },
        { "negative length", blockWithXml (full, -static_cast<int> (full.size()) - 5), start },
        { "not xml", blockWithXml ("this is not xml at all"), start },
        { "other root tag", blockWithXml (stateXml (R"(dbEnable="1" dbDepth="0.25")", "OTHERSETTINGS")), start },
        { "valid", valid, { true, 0.25f, 0.75f } },
        { "root tag in lower case",
          blockWithXml (stateXml (R"(dbEnable="1" dbDepth="0.25")", "mypluginsettings")),
          { true, 0.25f, 0.2f } },
        { "only depth", blockWithXml (stateXml (R"(dbDepth="0.5")")), { true, 0.5f, 0.2f }, true },
        { "enable 0.5 is on", blockWithXml (stateXml (R"(dbEnable="0.5")")), { true, 0.7f, 0.2f } },
        { "enable not a number is off", blockWithXml (stateXml (R"(dbEnable="yes")")), start, true },
        { "out of range", blockWithXml (stateXml (R"(dbEnable="-3" dbDepth="5" dbRatio="-2")")), { true, 1.0f, 0.0f } },
        { "snapped to the grid",
          blockWithXml (stateXml (R"(dbDepth="0.12345" dbRatio="0.9996")")),
          { false, 0.123f, 1.0f } },
        { "not numbers", blockWithXml (stateXml (R"(dbDepth="abc" dbRatio="")")), { false, 0.0f, 0.0f } },
        { "nan and infinity", blockWithXml (stateXml (R"(dbDepth="nan" dbRatio="inf")")), { false, 0.0f, 1.0f } },
        { "huge values", blockWithXml (stateXml (R"(dbDepth="1e400" dbRatio="-1e300")")), { false, 1.0f, 0.0f } },
        { "names match case exactly", blockWithXml (stateXml (R"(DBDEPTH="0.1" dbratio="0.1")")), start },
        { "children and other attributes ignored",
          blockWithXml (R"(<MYPLUGINSETTINGS x="1" dbRatio="0.4"><dbDepth dbDepth="0.9"/></MYPLUGINSETTINGS>)"),
          { false, 0.7f, 0.4f } },
        { "length beyond the data is cut", blockWithXml (stateXml (R"(dbDepth="0.5")"), 1000), { false, 0.5f, 0.2f } },
        { "truncated xml", juce::MemoryBlock (valid.getData(), 60), start },
        { "character references",
          blockWithXml (stateXml (R"(dbDepth="0&#46;5" dbRatio="&#x30;.4")")),
          { false, 0.5f, 0.4f } },
        // The whole text is read: a block that is not well-formed anywhere changes nothing.
        { "malformed after the root", blockWithXml (stateXml (R"(dbDepth="0.5")") + "<unclosed"), start },
        { "text after the root", blockWithXml (stateXml (R"(dbDepth="0.5")") + " trailing"), start },
        { "root never closed", blockWithXml (R"(<MYPLUGINSETTINGS dbDepth="0.5"><child/>)"), start },
        { "repeated attribute", blockWithXml (stateXml (R"(dbDepth="0.5" dbDepth="0.6")")), start },
        { "undefined entity", blockWithXml (stateXml (R"(dbDepth="&zero;.5")")), start },
        { "invalid UTF-8", blockWithXml (stateXml ("dbDepth=\"0.5\" x=\"\xc3\x28\"")), start },
        // We never write a document type, and its entities can multiply the text.
        { "document type",
          blockWithXml (R"(<!DOCTYPE MYPLUGINSETTINGS [<!ENTITY d "0.5">]><MYPLUGINSETTINGS dbDepth="&d;"/>)"), start },
        { "a megabyte of other attributes and children", blockWithXml (paddedXml (1 << 20)), { true, 0.25f, 0.75f } },
    };
}

TEST (SavedState, RestoringAppliesWhatIsValidAndIgnoresTheRest)
{
    for (const auto& c : restoreCases())
    {
        SCOPED_TRACE (c.what);
        QuillfernAudioProcessor processor;
        // Depth and snap start at values off their defaults, so a restore that wrongly reset them
        // to 0.3 and 0.6 would show.
        setValues (processor, { c.startEnabled, start.depth, start.snap });
        processor.setStateInformation (c.data.getData(), static_cast<int> (c.data.getSize()));

        // Restored values sit on the 0.001 grid, to float rounding.
        const auto v = valuesOf (processor);
        EXPECT_EQ (v.enable, c.expected.enable);
        EXPECT_NEAR (v.depth, c.expected.depth, 1e-7f);
        EXPECT_NEAR (v.snap, c.expected.snap, 1e-7f);
    }
}

// Counts parameter notifications only. The other callback must be overridden because the listener
// interface declares it pure virtual, and it is left out of the count.
struct ChangeCounter : juce::AudioProcessorListener
{
    int changes = 0;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changes; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
};

TEST (SavedState, RestoringEqualValuesNotifiesNobody)
{
    QuillfernAudioProcessor processor;
    setValues (processor, { false, 0.123f, 0.9f });
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);

    // The listener is added after the values are set and saved, so only changes caused by
    // restoring are counted.
    ChangeCounter counter;
    processor.addListener (&counter);
    processor.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    EXPECT_EQ (counter.changes, 0);

    const auto defaults = fixture ("state-default-1.0.1.bin");
    processor.setStateInformation (defaults.getData(), static_cast<int> (defaults.getSize()));
    // The defaults are on, 0.3 and 0.6 against off, 0.123 and 0.9, so all three parameters change,
    // once each. The count was still 0 before this restore.
    EXPECT_EQ (counter.changes, 3);
    // The counter is destroyed before the processor, being declared later, so it must be removed
    // while both exist.
    processor.removeListener (&counter);
}

} // namespace
