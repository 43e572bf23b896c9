#include "render/write/MetadataOutcome.h"

#include <algorithm>

namespace quillfern::render
{

juce::String lossText (const MetadataLoss& loss)
{
    // Named in full while the line stays short.
    constexpr int namedAtMost = 4;
    auto text = juce::String (loss.count) + " " + loss.reason;

    if (loss.fields.isEmpty())
        return text;

    juce::StringArray named (loss.fields.begin(), std::min (namedAtMost, loss.fields.size()));
    text << ": " << named.joinIntoString (", ");

    if (loss.fields.size() > named.size())
        text << " and " << (loss.fields.size() - named.size()) << " more";

    return text;
}

void MetadataOutcome::add (const MetadataFate& fate)
{
    const auto found = std::find_if (fates.begin(), fates.end(), [&fate] (const auto& f) { return f.key == fate.key; });

    if (found == fates.end())
    {
        fates.push_back (fate);
        return;
    }

    found->count += fate.count;
    found->kept += fate.kept;
    found->losses.insert (found->losses.end(), fate.losses.begin(), fate.losses.end());

    if (found->reason.isEmpty())
        found->reason = fate.reason;
}

const MetadataFate* MetadataOutcome::find (const juce::String& key) const
{
    const auto found = std::find_if (fates.begin(), fates.end(), [&key] (const auto& f) { return f.key == key; });
    return found != fates.end() ? &*found : nullptr;
}

juce::StringArray metadataLines (const MetadataOutcome& outcome)
{
    juce::StringArray lines;

    for (const auto& fate : outcome.fates)
    {
        auto line = fate.name + ": ";

        if (fate.count > 1)
            line << fate.kept << " of " << fate.count << " kept";
        else
            line << (fate.kept == fate.count ? "kept" : "not kept");

        if (fate.kept < fate.count && fate.reason.isNotEmpty())
            line << " (" << fate.reason << ")";

        lines.add (line);
    }

    return lines;
}

juce::var metadataJson (const MetadataOutcome& outcome)
{
    juce::Array<juce::var> kept, dropped;

    for (const auto& fate : outcome.fates)
    {
        if (fate.kept > 0)
        {
            auto entry = std::make_unique<juce::DynamicObject>();
            entry->setProperty ("kind", fate.key);
            entry->setProperty ("count", fate.kept);
            kept.add (entry.release());
        }

        const auto drop = [&dropped, &fate] (int count, const juce::String& reason, const juce::StringArray& fields)
        {
            auto entry = std::make_unique<juce::DynamicObject>();
            entry->setProperty ("kind", fate.key);
            entry->setProperty ("count", count);
            entry->setProperty ("reason", reason);

            if (! fields.isEmpty())
                entry->setProperty ("fields", juce::Array<juce::var> (fields.begin(), fields.size()));

            dropped.add (entry.release());
        };

        if (fate.kept < fate.count && fate.losses.empty())
            drop (fate.count - fate.kept, fate.reason, {});
        else if (fate.kept < fate.count)
            for (const auto& loss : fate.losses)
                drop (loss.count, loss.reason, loss.fields);
    }

    auto object = std::make_unique<juce::DynamicObject>();
    object->setProperty ("kept", kept);
    object->setProperty ("dropped", dropped);
    return object.release();
}

} // namespace quillfern::render
