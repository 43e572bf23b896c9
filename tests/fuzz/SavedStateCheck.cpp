#include "fuzz/SavedStateCheck.h"

#include "engine/SavedState.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>

namespace quillfern::fuzz
{

namespace
{
    struct Values
    {
        float enable, depth, snap;

        bool operator== (const Values& o) const noexcept
        {
            return enable == o.enable && depth == o.depth && snap == o.snap;
        }
        bool operator!= (const Values& o) const noexcept { return ! (*this == o); }
    };

    // The host's view: the parameter classes hide these behind the base class.
    const juce::AudioProcessorParameter& asHostSees (const juce::AudioProcessorParameter& p)
    {
        return p;
    }

    Values valuesOf (const QuillfernAudioProcessor& p)
    {
        return { asHostSees (*p.enableParam).getValue(), p.depthParam->get(), p.snapParam->get() };
    }

    std::string describe (const Values& v)
    {
        return (juce::String ("Enable ") + juce::String (v.enable, 9) + ", Depth " + juce::String (v.depth, 9)
                + ", Snap " + juce::String (v.snap, 9))
            .toStdString();
    }

    void setValues (QuillfernAudioProcessor& p, const Values& v)
    {
        p.enableParam->setValueNotifyingHost (v.enable);
        *p.depthParam = v.depth;
        *p.snapParam = v.snap;
    }

    // A legal knob value is k / 1000 for a whole k in 0..1000, give or take the
    // float rounding of that product (far below a thousandth of a step).
    bool isLegalKnobValue (float v)
    {
        const auto thousandths = static_cast<double> (v) * 1000.0;
        return v >= 0.0f && v <= 1.0f && std::fabs (thousandths - std::round (thousandths)) <= 1e-3;
    }

    std::string checkLegal (const Values& v)
    {
        if (v.enable != 0.0f && v.enable != 1.0f)
            return "Enable is neither 0 nor 1: " + describe (v);
        if (! isLegalKnobValue (v.depth) || ! isLegalKnobValue (v.snap))
            return "a knob is outside 0..1 or off the 0.001 grid: " + describe (v);
        return {};
    }

    std::string checkFrom (QuillfernAudioProcessor& processor, const Values& start, const std::uint8_t* data, int size,
                           bool namesOurRootTag)
    {
        setValues (processor, start);
        if (valuesOf (processor) != start)
            return "cannot set the starting values " + describe (start);

        processor.setStateInformation (data, size);
        const auto restored = valuesOf (processor);

        if (! namesOurRootTag && restored != start)
            return "a block that never names our root tag changed " + describe (start) + " into " + describe (restored);
        if (auto failure = checkLegal (restored); ! failure.empty())
            return "after restoring over " + describe (start) + ": " + failure;

        juce::MemoryBlock saved;
        processor.getStateInformation (saved);
        processor.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
        if (const auto again = valuesOf (processor); again != restored)
            return "save and restore turned " + describe (restored) + " into " + describe (again);

        juce::MemoryBlock savedAgain;
        processor.getStateInformation (savedAgain);
        if (savedAgain != saved)
            return "saving after a round trip gave other bytes for " + describe (restored);
        return {};
    }
    // Wherever a block is well-formed and the framework's own reader returns
    // a document for it, that document read the way the product reads its
    // attributes gives the same three values as our reader. Not compared:
    // blocks with a document type, which ours refuses and the product never
    // writes; well-formed names the framework's reader fails on (it takes
    // only ASCII letters and digits in names), which it never loaded; and
    // processing instructions past the start, on which it never returns.
    // The framework's reader loops forever on a processing instruction inside
    // an element (a well-formed 149-byte block showed it), so a block with
    // "<?" anywhere but at the start of its text is not given to it.
    bool hasInstructionPastTheStart (const std::uint8_t* data, int size)
    {
        const std::uint8_t mark[] = { '<', '?' };
        return size > 9 && std::search (data + 9, data + size, mark, mark + 2) != data + size;
    }

    std::string checkAgainstFrameworkReader (QuillfernAudioProcessor& processor, const Values& start,
                                             const std::uint8_t* data, int size)
    {
        if (hasInstructionPastTheStart (data, size)
            || readSavedState (data, size).verdict == StateReading::Verdict::refused)
            return {};
        const auto xml = juce::AudioProcessor::getXmlFromBinary (data, size);
        if (xml == nullptr)
            return {};

        setValues (processor, start);
        if (xml->hasTagName (stateNames::root))
        {
            const auto text = [&] (const char* name) -> std::optional<juce::String> {
                return xml->hasAttribute (name) ? std::optional<juce::String> (xml->getStringAttribute (name))
                                                : std::nullopt;
            };
            applyStateAttributes (processor,
                                  { text (stateNames::enable), text (stateNames::depth), text (stateNames::snap) });
        }
        const auto theirs = valuesOf (processor);

        setValues (processor, start);
        processor.setStateInformation (data, size);
        if (const auto ours = valuesOf (processor); ours != theirs)
            return "from " + describe (start) + " the framework's reader gives " + describe (theirs) + ", ours "
                   + describe (ours);
        return {};
    }
} // namespace

std::string checkRestoringState (QuillfernAudioProcessor& processor, const std::uint8_t* data, std::size_t size)
{
    // Hosts pass an int; longer inputs say nothing more.
    const auto length = static_cast<int> (std::min<std::size_t> (size, INT_MAX));

    // Without its root tag's name anywhere in the bytes, no reading can yield
    // our state (judged from the raw bytes, apart from the reader under test).
    // Tag names match ignoring case, as the framework compares them.
    const std::string rootTag = "MYPLUGINSETTINGS";
    const auto* end = data + length;
    const auto sameLetter = [] (std::uint8_t byte, char letter) { return std::toupper (byte) == letter; };
    const auto namesOurRootTag = std::search (data, end, rootTag.begin(), rootTag.end(), sameLetter) != end;

    const auto defaultOf = [] (const juce::AudioParameterFloat& p)
    { return p.convertFrom0to1 (asHostSees (p).getDefaultValue()); };
    const Values defaults { asHostSees (*processor.enableParam).getDefaultValue(), defaultOf (*processor.depthParam),
                            defaultOf (*processor.snapParam) };
    const Values other { 0.0f, 0.001f, 1.0f };

    for (const auto& start : { defaults, other })
    {
        if (auto failure = checkFrom (processor, start, data, length, namesOurRootTag); ! failure.empty())
            return failure;
        if (auto failure = checkAgainstFrameworkReader (processor, start, data, length); ! failure.empty())
            return failure;
    }
    return {};
}

} // namespace quillfern::fuzz
