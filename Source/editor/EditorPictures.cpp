/*
 * Describes the film strips of the two knobs and decodes several compiled-in pictures at once into
 * the shared image cache. A strip is handed out as one 1x picture plus a table of 2x pieces, from
 * which stripPictureFor picks one by frame number. decodeTogether gathers the pictures the cache
 * lacks, decodes them side by side and adds the results only after its threads have ended.
 * Painting code then finds them through cachedPicture, which looks under the same keys.
 */
#include "editor/EditorPictures.h"

#include "editor/PictureDecoder.h"

#include <algorithm>
#include <iterator>
#include <system_error>
#include <thread>
#include <vector>

namespace quillfern::pictures
{
namespace
{
    // The order is the index: stripPictureFor divides the frame by 5 and takes that entry.
    // Thirteen pieces of five frames make 65, so the knob's top position, frame 64, falls in piece
    // 12, which starts at frame 60.
    const PicturePiece depthPieces2x[] = {
        { BinaryData::depthKnob2x_00_png, BinaryData::depthKnob2x_00_pngSize },
        { BinaryData::depthKnob2x_01_png, BinaryData::depthKnob2x_01_pngSize },
        { BinaryData::depthKnob2x_02_png, BinaryData::depthKnob2x_02_pngSize },
        { BinaryData::depthKnob2x_03_png, BinaryData::depthKnob2x_03_pngSize },
        { BinaryData::depthKnob2x_04_png, BinaryData::depthKnob2x_04_pngSize },
        { BinaryData::depthKnob2x_05_png, BinaryData::depthKnob2x_05_pngSize },
        { BinaryData::depthKnob2x_06_png, BinaryData::depthKnob2x_06_pngSize },
        { BinaryData::depthKnob2x_07_png, BinaryData::depthKnob2x_07_pngSize },
        { BinaryData::depthKnob2x_08_png, BinaryData::depthKnob2x_08_pngSize },
        { BinaryData::depthKnob2x_09_png, BinaryData::depthKnob2x_09_pngSize },
        { BinaryData::depthKnob2x_10_png, BinaryData::depthKnob2x_10_pngSize },
        { BinaryData::depthKnob2x_11_png, BinaryData::depthKnob2x_11_pngSize },
        { BinaryData::depthKnob2x_12_png, BinaryData::depthKnob2x_12_pngSize },
    };
    const PicturePiece snapPieces2x[] = {
        { BinaryData::snapKnob2x_00_png, BinaryData::snapKnob2x_00_pngSize },
        { BinaryData::snapKnob2x_01_png, BinaryData::snapKnob2x_01_pngSize },
        { BinaryData::snapKnob2x_02_png, BinaryData::snapKnob2x_02_pngSize },
        { BinaryData::snapKnob2x_03_png, BinaryData::snapKnob2x_03_pngSize },
        { BinaryData::snapKnob2x_04_png, BinaryData::snapKnob2x_04_pngSize },
        { BinaryData::snapKnob2x_05_png, BinaryData::snapKnob2x_05_pngSize },
        { BinaryData::snapKnob2x_06_png, BinaryData::snapKnob2x_06_pngSize },
        { BinaryData::snapKnob2x_07_png, BinaryData::snapKnob2x_07_pngSize },
        { BinaryData::snapKnob2x_08_png, BinaryData::snapKnob2x_08_pngSize },
        { BinaryData::snapKnob2x_09_png, BinaryData::snapKnob2x_09_pngSize },
        { BinaryData::snapKnob2x_10_png, BinaryData::snapKnob2x_10_pngSize },
        { BinaryData::snapKnob2x_11_png, BinaryData::snapKnob2x_11_pngSize },
        { BinaryData::snapKnob2x_12_png, BinaryData::snapKnob2x_12_pngSize },
    };
} // namespace

KnobStrip depthStrip()
{
    return { BinaryData::depthKnob_png, BinaryData::depthKnob_pngSize, depthPieces2x,
             static_cast<int> (std::size (depthPieces2x)) };
}

KnobStrip snapStrip()
{
    return { BinaryData::snapKnob_png, BinaryData::snapKnob_pngSize, snapPieces2x,
             static_cast<int> (std::size (snapPieces2x)) };
}

void decodeTogether (float scale, std::initializer_list<PictureResource> pictures)
{
    // Each decode writes only the image of its own job, so the jobs need no lock.
    struct Job
    {
        const char* png;
        int size;
        juce::Image image;
    };
    std::vector<Job> missing;
    const auto twice = drawsFrom2x (scale);
    for (const auto& picture : pictures)
    {
        const auto* png = twice ? picture.png2x : picture.png;
        const auto size = twice ? picture.png2xSize : picture.pngSize;
        // A picture named twice is decoded once, and one already in the cache is left alone.
        const auto listed =
            std::any_of (missing.begin(), missing.end(), [png] (const Job& job) { return job.png == png; });
        if (! listed && juce::ImageCache::getFromHashCode (pictureCacheKey (png)).isNull())
            missing.push_back ({ png, size, {} });
    }
    // A single missing picture gains nothing from a thread; cachedPicture decodes it when a paint
    // asks for it.
    if (missing.size() < 2)
        return;

    const auto decode = [] (Job& job) { job.image = decodePicture (job.png, static_cast<size_t> (job.size)); };
    std::vector<std::thread> helpers;
    // The threads hold references into `missing`, so it must not grow from here on. Job 0 stays
    // with the calling thread: four missing pictures start three helpers.
    for (size_t i = 1; i < missing.size(); ++i)
    {
        try
        {
            helpers.emplace_back (decode, std::ref (missing[i]));
        }
        catch (const std::system_error&)
        {
            decode (missing[i]); // no thread to be had: decode here instead
        }
    }
    decode (missing[0]);
    // A thread still joinable when destroyed ends the program, and the images may be read only
    // once their threads are done.
    for (auto& helper : helpers)
        helper.join();

    // Under those keys, so that every later lookup finds them.
    for (const auto& job : missing)
        if (job.image.isValid())
            juce::ImageCache::addImageToCache (job.image, pictureCacheKey (job.png));
}
} // namespace quillfern::pictures
