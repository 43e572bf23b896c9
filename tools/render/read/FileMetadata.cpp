/*
 * Carries a file's metadata through a render and reports what became of it. readMetadata collects
 * it from libsndfile, offerMetadata hands the values to the output before its first sample, and
 * compareMetadata sets the input against what the finished file reads back as. Results of the
 * libsndfile calls are not checked when writing, so that last comparison is what tells a loss. The
 * outcome holds an entry for each kind the input has, and one for cue names, with how many were
 * kept and, where some were not, a reason.
 */
#include "render/read/FileMetadata.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace quillfern::render
{

namespace
{
    // Compares up to the first zero byte, so leftovers behind it do not matter, and at most `size`
    // bytes, since a fixed-width field filled to its end has no terminator.
    bool sameText (const char* a, const char* b, size_t size)
    {
        return std::strncmp (a, b, size) == 0;
    }

    // The coding history, version and UMID are not compared, so a file that differs in those alone
    // still counts as the same.
    bool sameBroadcast (const SF_BROADCAST_INFO& a, const SF_BROADCAST_INFO& b)
    {
        return a.time_reference_low == b.time_reference_low && a.time_reference_high == b.time_reference_high
               && sameText (a.description, b.description, sizeof (a.description))
               && sameText (a.originator, b.originator, sizeof (a.originator))
               && sameText (a.originator_reference, b.originator_reference, sizeof (a.originator_reference))
               && sameText (a.origination_date, b.origination_date, sizeof (a.origination_date))
               && sameText (a.origination_time, b.origination_time, sizeof (a.origination_time));
    }

    // A cue is where it points; containers number and name them in their own ways.
    bool sameCues (const std::vector<SF_CUE_POINT>& a, const std::vector<SF_CUE_POINT>& b)
    {
        return std::equal (a.begin(), a.end(), b.begin(), b.end(),
                           [] (const SF_CUE_POINT& x, const SF_CUE_POINT& y)
                           { return x.sample_offset == y.sample_offset; });
    }

    // Note 60 at -50 cents and note 59 at +50 both come to 5950 and so match. Loops are compared
    // pairwise by mode, start and end; how often they repeat is left out.
    bool sameLoops (const SF_INSTRUMENT& a, const SF_INSTRUMENT& b)
    {
        // The same pitch, whichever note and cents hold it.
        if (100 * a.basenote + a.detune != 100 * b.basenote + b.detune || a.loop_count != b.loop_count)
            return false;

        for (int i = 0; i < std::clamp (a.loop_count, 0, 16); ++i)
            if (a.loops[i].mode != b.loops[i].mode || a.loops[i].start != b.loops[i].start
                || a.loops[i].end != b.loops[i].end)
                return false;

        return true;
    }

    // Looks from the input to the written tags and not back, so tags the writer added do not count
    // against it. Two equal input tags can both be matched by a single written one; tagFate, which
    // counts, uses each written tag once.
    bool sameTags (const std::vector<std::pair<int, std::string>>& input,
                   const std::vector<std::pair<int, std::string>>& written)
    {
        return std::all_of (input.begin(), input.end(),
                            [&written] (const auto& tag)
                            { return std::find (written.begin(), written.end(), tag) != written.end(); });
    }

    // libsndfile refuses to read back an AIFF whose text chunk holds 8 KiB
    // or more; such a text stays out, and the read-back names it.
    constexpr size_t longestAiffText = 8191;

    // The input's tags as named, or as libsndfile's fields when nothing names them.
    std::vector<NamedTag> namedTagsOf (const FileMetadata& metadata)
    {
        if (! metadata.namedTags.empty())
            return metadata.namedTags;

        std::vector<NamedTag> tags;

        for (const auto& [field, text] : metadata.tags)
            tags.push_back ({ fieldName (field), field, text });

        return tags;
    }

    // Each tag that reads back as it went in is kept; the rest are counted
    // and named by why they are not.
    MetadataFate tagFate (const FileMetadata& input, const FileMetadata& written, Container container)
    {
        const auto tags = namedTagsOf (input);
        MetadataFate fate { metadataKindName (MetadataKind::tags),
                            metadataKindKey (MetadataKind::tags),
                            static_cast<int> (tags.size()),
                            0,
                            {} };
        const auto output = containerName (container);
        // A copy to cross off from: a written tag that has answered for one input tag is removed,
        // so two equal inputs need two written ones to count as two kept.
        auto unmatched = written.tags;
        std::vector<int> fieldsSeen;

        const auto lose = [&fate] (const juce::String& reason, const juce::String& name)
        {
            const auto loss = std::find_if (fate.losses.begin(), fate.losses.end(),
                                            [&reason] (const MetadataLoss& l) { return l.reason == reason; });
            // Losses with the same reason share one entry that gathers the names. The reference is
            // used before any further emplace_back, which could move the entries.
            auto& into = loss != fate.losses.end() ? *loss : fate.losses.emplace_back (MetadataLoss { 0, reason, {} });
            ++into.count;
            into.fields.add (name);
        };

        for (const auto& tag : tags)
        {
            // Looked up before this tag's field is added, or every tag would count as a repeat of
            // itself.
            const auto repeated = std::find (fieldsSeen.begin(), fieldsSeen.end(), tag.field) != fieldsSeen.end();
            fieldsSeen.push_back (tag.field);
            const auto found = std::find (unmatched.begin(), unmatched.end(), std::pair (tag.field, tag.text));
            const auto sameField = std::find_if (unmatched.begin(), unmatched.end(),
                                                 [&tag] (const auto& t) { return t.first == tag.field; });

            // The order of these tests picks the reason. An exact match comes first, so a repeated
            // tag that did get through is kept. With artists A and B in and A out, A is kept and B
            // becomes `another`, because its field was seen before; without that test it would
            // read as not carried across.
            if (tag.field != 0 && found != unmatched.end())
            {
                ++fate.kept;
                unmatched.erase (found);
            }
            else if (tag.field == 0 || ! takesTag (container, tag.field))
                lose ("without a counterpart in " + output, tag.name);
            else if (repeated) // the output takes one of each
                lose ("without a counterpart in " + output, "another " + tag.name);
            else if (container == Container::aiff && tag.text.size() > longestAiffText)
                lose ("of 8 KiB or more, too long for AIFF", tag.name);
            else if (sameField != unmatched.end() && tag.field == SF_STR_SOFTWARE
                     && juce::String (sameField->second).startsWith (tag.text))
                lose ("changed by the writer, which adds its own name", tag.name);
            else if (sameField != unmatched.end())
                lose ("changed on the way", tag.name);
            else
                lose ("not carried across to " + output, tag.name);
        }

        juce::StringArray reasons;

        for (const auto& loss : fate.losses)
            reasons.add (lossText (loss));

        fate.reason = reasons.joinIntoString ("; ");
        return fate;
    }

    // Why a container leaves out what it was given.
    juce::String whyNotKept (Container container)
    {
        if (container == Container::flac)
            return "FLAC has no place for them";

        return containerName (container) + " output does not carry them";
    }
} // namespace

// A new kind needs a case here, in metadataKindKey, has and sameAs, and an entry in
// allMetadataKinds, without which the comparison skips it. The return after the switch answers for
// values outside the enum.
juce::String metadataKindName (MetadataKind kind)
{
    switch (kind)
    {
    case MetadataKind::timeReference:
        return "time reference and description";
    case MetadataKind::cuePoints:
        return "cue points";
    case MetadataKind::loops:
        return "loop points and root note";
    case MetadataKind::tags:
        return "tags";
    }

    return {};
}

juce::String metadataKindKey (MetadataKind kind)
{
    switch (kind)
    {
    case MetadataKind::timeReference:
        return "timeReference";
    case MetadataKind::cuePoints:
        return "cuePoints";
    case MetadataKind::loops:
        return "loops";
    case MetadataKind::tags:
        return "tags";
    }

    return {};
}

bool FileMetadata::has (MetadataKind kind) const
{
    switch (kind)
    {
    case MetadataKind::timeReference:
        return broadcast.has_value();
    case MetadataKind::cuePoints:
        return ! cues.empty();
    case MetadataKind::loops:
        return instrument.has_value();
    case MetadataKind::tags:
        // namedTags alone is enough: an input whose tags have no libsndfile field still reaches
        // compareMetadata and has them reported as lost.
        return ! tags.empty() || ! namedTags.empty();
    }

    return false;
}

bool FileMetadata::sameAs (const FileMetadata& other, MetadataKind kind) const
{
    // Past this test both sides have the kind or neither does, so where has (kind) holds, both
    // optionals can be dereferenced.
    if (has (kind) != other.has (kind))
        return false;

    switch (kind)
    {
    case MetadataKind::timeReference:
        return ! has (kind) || sameBroadcast (*broadcast, *other.broadcast);
    case MetadataKind::cuePoints:
        return sameCues (cues, other.cues);
    case MetadataKind::loops:
        return ! has (kind) || sameLoops (*instrument, *other.instrument);
    case MetadataKind::tags:
        return sameTags (tags, other.tags);
    }

    return false;
}

// Anything absent is left empty. namedTags is not filled here, so a result used as it is falls
// back to libsndfile's fields in namedTagsOf.
FileMetadata readMetadata (SNDFILE* file)
{
    FileMetadata metadata;

    if (SF_BROADCAST_INFO info {}; sf_command (file, SFC_GET_BROADCAST_INFO, &info, sizeof (info)) == SF_TRUE)
        metadata.broadcast = info;

    // SF_CUES is large; it lives on the heap for as long as it is read.
    if (auto cues = std::make_unique<SF_CUES>();
        sf_command (file, SFC_GET_CUE, cues.get(), sizeof (SF_CUES)) == SF_TRUE)
        metadata.cues.assign (cues->cue_points,
                              cues->cue_points + std::clamp<int> (static_cast<int> (cues->cue_count), 0, 100));

    if (SF_INSTRUMENT instrument {}; sf_command (file, SFC_GET_INSTRUMENT, &instrument, sizeof (instrument)) == SF_TRUE)
    {
        instrument.loop_count = std::clamp (instrument.loop_count, 0, 16);
        metadata.instrument = instrument;
    }

    // sf_get_string gives at most one text per field, so repeats in the file do not show here;
    // empty texts are passed over as absent.
    for (int kind = SF_STR_FIRST; kind <= SF_STR_LAST; ++kind)
        if (const auto* text = sf_get_string (file, kind); text != nullptr && *text != 0)
            metadata.tags.emplace_back (kind, text);

    return metadata;
}

void offerMetadata (SNDFILE* file, Container container, const FileMetadata& metadata)
{
    // An AIFF's loops and cues are written beside libsndfile, which would
    // drop the cues once given an instrument, and writes no names.
    const auto markersWrittenHere = container == Container::aiff;

    if (metadata.broadcast.has_value())
    {
        auto info = *metadata.broadcast;
        sf_command (file, SFC_SET_BROADCAST_INFO, &info, sizeof (info));
    }

    if (! metadata.cues.empty() && ! markersWrittenHere)
    {
        // libsndfile takes at most 100; where the renderer writes the cue
        // chunk itself (every container but FLAC, which has none) it takes all.
        auto cues = std::make_unique<SF_CUES>();
        const auto count = std::min<size_t> (metadata.cues.size(), std::size (cues->cue_points));
        cues->cue_count = static_cast<uint32_t> (count);
        std::copy_n (metadata.cues.begin(), count, cues->cue_points);
        sf_command (file, SFC_SET_CUE, cues.get(), sizeof (SF_CUES));
    }

    if (metadata.instrument.has_value() && ! markersWrittenHere)
    {
        auto instrument = *metadata.instrument;
        sf_command (file, SFC_SET_INSTRUMENT, &instrument, sizeof (instrument));
    }

    // The first of each field: libsndfile keeps the last it is given.
    std::vector<int> given;

    // A text too long for AIFF is not marked as given, so a later, shorter one of the same field
    // can still take its place.
    for (const auto& [kind, text] : metadata.tags)
        if (std::find (given.begin(), given.end(), kind) == given.end()
            && (container != Container::aiff || text.size() <= longestAiffText))
        {
            given.push_back (kind);
            sf_set_string (file, kind, text.c_str());
        }
}

MetadataOutcome compareMetadata (const FileMetadata& input, const FileMetadata& written, Container container)
{
    MetadataOutcome outcome;

    for (const auto kind : allMetadataKinds)
    {
        if (! input.has (kind))
            continue;

        MetadataFate fate { metadataKindName (kind), metadataKindKey (kind), 1, 0, {} };

        if (kind == MetadataKind::cuePoints)
        {
            fate.count = static_cast<int> (input.cues.size());
            MetadataFate names { "cue names", "cueNames", 0, 0, {} };

            for (size_t i = 0; i < input.cues.size(); ++i)
            {
                // Cues are paired by index, not searched for: 10, 20, 30 read back as 10, 30 keeps
                // 1, since 30 then stands against 20 and the third has no partner. Names follow
                // the same pairing, whatever the positions.
                const auto* out = i < written.cues.size() ? &written.cues[i] : nullptr;
                fate.kept += out != nullptr && input.cues[i].sample_offset == out->sample_offset ? 1 : 0;

                if (input.cues[i].name[0] != 0)
                {
                    ++names.count;
                    names.kept +=
                        out != nullptr && sameText (input.cues[i].name, out->name, sizeof (out->name)) ? 1 : 0;
                }
            }

            // Names get an entry of their own, after that of the points, so positions that survive
            // without their names show as a partial loss.
            if (names.count > 0)
            {
                names.reason = names.kept < names.count ? whyNotKept (container) : juce::String();
                outcome.add (fate.kept < fate.count
                                 ? MetadataFate { fate.name, fate.key, fate.count, fate.kept, whyNotKept (container) }
                                 : fate);
                outcome.add (names);
                continue;
            }
        }
        else if (kind == MetadataKind::tags)
        {
            outcome.add (tagFate (input, written, container));
            continue;
        }
        else
        {
            // Loops are counted as a sampler chunk counts them.
            if (kind == MetadataKind::loops)
                fate.count = std::max (1, input.instrument->loop_count);

            // All or nothing: an instrument with 3 loops, one of them moved, keeps 0 of 3. One
            // with a root note but no loops has count 1, so that it can still be kept or lost.
            fate.kept = input.sameAs (written, kind) ? fate.count : 0;
        }

        if (fate.kept < fate.count)
            fate.reason = whyNotKept (container);

        outcome.add (fate);
    }

    return outcome;
}

MetadataOutcome metadataDroppedOnRequest (const FileMetadata& input)
{
    MetadataOutcome outcome;
    outcome.droppedOnRequest = true;

    for (const auto kind : allMetadataKinds)
    {
        if (! input.has (kind))
            continue;

        MetadataFate fate { metadataKindName (kind), metadataKindKey (kind), 1, 0, {} };
        // Counted as compareMetadata counts, so both give the same totals for a kind, though cue
        // names get no entry here. The instrument is dereferenced for loops alone, where has
        // (kind) has shown it to be there; kept stays 0 throughout.
        fate.count = kind == MetadataKind::cuePoints ? static_cast<int> (input.cues.size())
                     : kind == MetadataKind::tags    ? static_cast<int> (namedTagsOf (input).size())
                     : kind == MetadataKind::loops   ? std::max (1, input.instrument->loop_count)
                                                     : 1;
        fate.reason = "--no-metadata asks for the audio alone";
        outcome.add (fate);
    }

    return outcome;
}

} // namespace quillfern::render
