#include "editor/EditorPictures.h"

#include "editor/PictureDecoder.h"

#include <system_error>
#include <thread>
#include <vector>

namespace quillfern::pictures
{
void decodeTogether (float scale)
{
    struct Job
    {
        const char* png;
        int size;
        juce::Image image;
    };
    // The key the image cache files a picture decoded from memory under.
    const auto cacheKey = [] (const char* png)
    { return static_cast<juce::int64> (reinterpret_cast<juce::pointer_sized_int> (png)); };

    std::vector<Job> missing;
    const auto twice = drawsFrom2x (scale);
    // Largest first: the strips, then the plate, then the lamp.
    for (const auto& picture : { depthStrip(), snapStrip(), background(), litButton() })
    {
        const auto* png = twice ? picture.png2x : picture.png;
        const auto size = twice ? picture.png2xSize : picture.pngSize;
        if (juce::ImageCache::getFromHashCode (cacheKey (png)).isNull())
            missing.push_back ({ png, size, {} });
    }
    if (missing.size() < 2)
        return;

    const auto decode = [] (Job& job) { job.image = decodePicture (job.png, static_cast<size_t> (job.size)); };
    std::vector<std::thread> helpers;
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
    for (auto& helper : helpers)
        helper.join();

    // Under those keys, so that every later lookup finds them.
    for (const auto& job : missing)
        if (job.image.isValid())
            juce::ImageCache::addImageToCache (job.image, cacheKey (job.png));
}
} // namespace quillfern::pictures
