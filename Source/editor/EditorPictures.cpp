#include "editor/EditorPictures.h"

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
    std::vector<Job> missing;
    // Largest first: the strips, then the plate, then the lamp.
    for (const auto& picture : { depthStrip(), snapStrip(), background(), litButton() })
    {
        const auto twice = scale > 1.001f;
        const auto* png = twice ? picture.png2x : picture.png;
        const auto size = twice ? picture.png2xSize : picture.pngSize;
        if (juce::ImageCache::getFromHashCode (static_cast<juce::int64> (reinterpret_cast<juce::pointer_sized_int> (png)))
                .isNull())
            missing.push_back ({ png, size, {} });
    }
    if (missing.size() < 2)
        return;

    const auto decode = [] (Job& job)
    { job.image = juce::ImageFileFormat::loadFrom (job.png, static_cast<size_t> (job.size)); };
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

    // Under the keys the cache gives pictures decoded from memory, so that
    // every later lookup finds them.
    for (const auto& job : missing)
        if (job.image.isValid())
            juce::ImageCache::addImageToCache (
                job.image, static_cast<juce::int64> (reinterpret_cast<juce::pointer_sized_int> (job.png)));
}
} // namespace quillfern::pictures
