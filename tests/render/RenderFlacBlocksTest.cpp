/*
 * Checks that metadata survives a render from FLAC to FLAC, and that a Vorbis comment block whose
 * lengths lie is not read past its end. The first test writes a plain file, adds blocks to it
 * through libFLAC, renders it and reads the output back through libFLAC, so the renderer's own
 * parser has no say in that comparison. The second test needs no file: it builds comment blocks
 * byte by byte and passes them straight to tagsFromVorbisComment.
 */
#include "ByteBuilder.h"
#include "RenderTestSupport.h"
#include "SoundFileSupport.h"

#include "render/read/TagChunks.h"
#include "render/write/MetadataOutcome.h"
#include "render/process/Renderer.h"

#include <FLAC/metadata.h>
#include <sndfile.h>

#include <cstring>
#include <vector>

using namespace quillfern::render;
using namespace quillfern::render::testing;

namespace
{

// Order and the repeated TITLE both matter, because the render test compares the whole list in
// sequence. That test also spells out "6 of 6" by hand, so adding or removing a comment here means
// changing that text too.
const char* const comments[] = { "TITLE=Kick 04",
                                 "TITLE=Kick 04 (alternate)",
                                 "DESCRIPTION=Close mic, no gate",
                                 "REPLAYGAIN_TRACK_GAIN=-6.50 dB",
                                 "LIBRARY_ID=KCK-0004",
                                 "ENCODER=Another encoder 1.0" };

const unsigned char pictureBytes[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 1, 2, 3, 4, 5 };

// Adds to a FLAC file what a tagged album's track carries: Vorbis comments
// with a repeated key, custom keys and ReplayGain, a cover picture and an
// application's block, through libFLAC as a tagger adds them.
void tag (const juce::File& file)
{
    // A failed ASSERT_TRUE returns from this function alone and the calling test carries on, which
    // is why the test counts the comments again before it renders.
    auto* chain = FLAC__metadata_chain_new();
    ASSERT_TRUE (FLAC__metadata_chain_read (chain, file.getFullPathName().toRawUTF8()));
    auto* iterator = FLAC__metadata_iterator_new();
    FLAC__metadata_iterator_init (iterator, chain);

    auto* tags = FLAC__metadata_object_new (FLAC__METADATA_TYPE_VORBIS_COMMENT);

    for (const auto* comment : comments)
    {
        // The text is split at its first equals sign, so "REPLAYGAIN_TRACK_GAIN=-6.50 dB" gives
        // that key and the value "-6.50 dB". libFLAC allocates the entry, and appending it with
        // copy set to false hands that memory to the tags block, so it must not be freed here.
        FLAC__StreamMetadata_VorbisComment_Entry entry {};
        ASSERT_TRUE (FLAC__metadata_object_vorbiscomment_entry_from_name_value_pair (
            &entry, juce::String (comment).upToFirstOccurrenceOf ("=", false, false).toRawUTF8(),
            juce::String (comment).fromFirstOccurrenceOf ("=", false, false).toRawUTF8()));
        ASSERT_TRUE (FLAC__metadata_object_vorbiscomment_append_comment (tags, entry, false));
    }

    auto* picture = FLAC__metadata_object_new (FLAC__METADATA_TYPE_PICTURE);
    picture->data.picture.type = FLAC__STREAM_METADATA_PICTURE_TYPE_FRONT_COVER;
    // The final true makes libFLAC copy what it is given. The block frees its strings and data
    // when it is deleted, so it must not hold pointers to literals or static arrays.
    ASSERT_TRUE (FLAC__metadata_object_picture_set_mime_type (picture, const_cast<char*> ("image/png"), true));
    ASSERT_TRUE (FLAC__metadata_object_picture_set_description (
        picture, reinterpret_cast<FLAC__byte*> (const_cast<char*> ("Cover")), true));
    ASSERT_TRUE (FLAC__metadata_object_picture_set_data (picture, const_cast<FLAC__byte*> (pictureBytes),
                                                         sizeof (pictureBytes), true));

    auto* application = FLAC__metadata_object_new (FLAC__METADATA_TYPE_APPLICATION);
    std::memcpy (application->data.application.id, "test", 4);
    const FLAC__byte appData[] = { 'x', 'y', 'z' };
    ASSERT_TRUE (FLAC__metadata_object_application_set_data (application, const_cast<FLAC__byte*> (appData),
                                                             sizeof (appData), true));

    // Each insert leaves the iterator on the new block, so the blocks end up in the order listed.
    // From then on the chain owns them, and deleting the chain frees them.
    for (auto* block : { tags, picture, application })
        ASSERT_TRUE (FLAC__metadata_iterator_insert_block_after (iterator, block));

    ASSERT_TRUE (FLAC__metadata_chain_write (chain, true, false));
    FLAC__metadata_iterator_delete (iterator);
    FLAC__metadata_chain_delete (chain);
}

// The Vorbis comments, picture data and application id of a FLAC file, as libFLAC reads them.
struct FlacContents
{
    std::vector<std::string> comments;
    std::vector<unsigned char> picture;
    std::string application;
};

FlacContents contentsOf (const juce::File& file)
{
    FlacContents contents;
    auto* chain = FLAC__metadata_chain_new();

    if (! FLAC__metadata_chain_read (chain, file.getFullPathName().toRawUTF8()))
        return contents;

    auto* iterator = FLAC__metadata_iterator_new();
    FLAC__metadata_iterator_init (iterator, chain);

    // The iterator starts on the stream info block, which every FLAC file has, so the body can run
    // before the first step forward. Comments add up over all comment blocks, while a later
    // picture or application block would replace an earlier one.
    do
    {
        const auto* block = FLAC__metadata_iterator_get_block (iterator);

        if (block->type == FLAC__METADATA_TYPE_VORBIS_COMMENT)
            for (FLAC__uint32 i = 0; i < block->data.vorbis_comment.num_comments; ++i)
                contents.comments.emplace_back (
                    reinterpret_cast<const char*> (block->data.vorbis_comment.comments[i].entry),
                    block->data.vorbis_comment.comments[i].length);
        else if (block->type == FLAC__METADATA_TYPE_PICTURE)
            contents.picture.assign (block->data.picture.data,
                                     block->data.picture.data + block->data.picture.data_length);
        else if (block->type == FLAC__METADATA_TYPE_APPLICATION)
            contents.application.assign (reinterpret_cast<const char*> (block->data.application.id), 4);
    } while (FLAC__metadata_iterator_next (iterator));

    FLAC__metadata_iterator_delete (iterator);
    FLAC__metadata_chain_delete (chain);
    return contents;
}

using RenderFlacBlocks = RenderFolder;

// FLAC into FLAC: every block but those that describe the stream comes
// through whole, repeated keys, custom keys, ReplayGain and the picture
// included, and the summary counts them.
TEST_F (RenderFlacBlocks, ATaggedTrackKeepsEveryBlock)
{
    const auto input = folder.getChildFile ("track.flac");
    ASSERT_TRUE (writeSoundFile (input, makeBursts (2, 4800, 48000.0), 48000, SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
    tag (input);
    // Proves that the input holds all the comments and no others, so a later mismatch in them
    // comes from the render and not from the tagging.
    ASSERT_EQ (contentsOf (input).comments.size(), std::size (comments));

    RenderJob job;
    job.input = input;
    job.output = folder.getChildFile ("track-out.flac");
    RenderReport report;
    const auto result = renderFile (job, report);
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();

    const auto written = contentsOf (job.output);
    EXPECT_EQ (written.comments, std::vector<std::string> (std::begin (comments), std::end (comments)));
    EXPECT_EQ (written.picture, std::vector<unsigned char> (std::begin (pictureBytes), std::end (pictureBytes)));
    EXPECT_EQ (written.application, "test");

    const auto lines = metadataLines (report.metadata);
    EXPECT_TRUE (lines.contains ("tags: 6 of 6 kept")) << lines.joinIntoString ("\n");
    EXPECT_TRUE (lines.contains ("pictures: kept"));
    EXPECT_TRUE (lines.contains ("application data: kept"));
    EXPECT_EQ (readSoundFile (job.output)->audio.getNumSamples(), 4800);
}

// A Vorbis comment block read as its bytes say, never past its end: each
// comment named by its key and mapped where the table has a field for it.
TEST (VorbisCommentTags, AreReadAsFarAsTheBlockHoldsThem)
{
    // Lengths are passed apart from the text so that they can disagree with it. An honest block
    // with one title takes 4 + 6 + 4 + 4 + 13 = 31 bytes: vendor length, vendor, count, comment
    // length, comment.
    const auto block =
        [] (juce::uint32 vendorLength, juce::uint32 count, std::vector<std::pair<juce::uint32, const char*>> items)
    {
        Bytes bytes;
        bytes.le32 (vendorLength).text ("vendor").le32 (count);

        for (const auto& [length, text] : items)
            bytes.le32 (length).text (text);

        return bytes.block();
    };

    const auto namesOf = [] (const juce::MemoryBlock& body)
    {
        juce::StringArray names;

        for (const auto& tag : tagsFromVorbisComment (body))
            names.add (tag.name + "=" + juce::String::fromUTF8 (tag.text.c_str()) + "/" + juce::String (tag.field));

        return names.joinIntoString (" ");
    };

    const auto title = "TITLE=Kick 04", custom = "LIBRARY_ID=KCK-0004";
    const auto titleField = juce::String (SF_STR_TITLE);
    EXPECT_EQ (namesOf (block (6, 2, { { 13, title }, { 19, custom } })),
               "TITLE=Kick 04/" + titleField + " LIBRARY_ID=KCK-0004/0");
    EXPECT_EQ (namesOf (block (6, 1, { { 13, "title=Kick 04" } })), "title=Kick 04/" + titleField); // any case
    EXPECT_EQ (namesOf (block (6, 3, { { 13, title }, { 19, custom } })),
               namesOf (block (6, 2, { { 13, title }, { 19, custom } }))); // fewer than counted
    // The custom comment has 19 bytes but claims 20, and the title before it must still be kept.
    EXPECT_EQ (namesOf (block (6, 2, { { 13, title }, { 20, custom } })),
               "TITLE=Kick 04/" + titleField);                           // one runs past the end
    EXPECT_EQ (namesOf (block (6, 2, { { 0xffffffffu, title } })), "");  // a length past any end
    // A vendor length of 7 swallows the first byte of the count. The count is then read from 00 00
    // 00 0d as 0x0d000000, and the first comment's length from 00 00 00 'T' as 0x54000000, far
    // past the end, so no tag comes out.
    EXPECT_EQ (namesOf (block (7, 1, { { 13, title } })), "");           // the vendor's length is wrong
    // In 32 bits, the 4 bytes before the vendor, 0xfffffffa and the 4 bytes of the count add up to
    // 2, so a bounds check on such a sum would let this block through.
    EXPECT_EQ (namesOf (block (0xfffffffau, 1, { { 13, title } })), ""); // so far that it wraps
    EXPECT_EQ (namesOf (juce::MemoryBlock ("\x06\0\0", 3)), "");         // cut short in its first number
}

} // namespace
