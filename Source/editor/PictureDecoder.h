#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>

namespace quillfern::pictures
{
// Decodes one of the editor's compiled-in PNG pictures straight into the image
// the editor draws, row by row. The framework's loader decodes the whole
// picture into a buffer of its own first and then copies it: every decoded
// byte written twice while the user waits for the editor to open. The result is the framework's, pixel for pixel (same
// image type, same premultiplied values). An invalid image when the data is not a PNG this reads.
juce::Image decodePicture (const void* png, size_t size);

// The key the framework's image cache files a picture decoded from memory
// under: the address of its bytes.
juce::int64 pictureCacheKey (const char* png);

// A compiled-in picture as the image cache holds it; decoded by
// decodePicture and added on the first request.
juce::Image cachedPicture (const char* png, int size);
} // namespace quillfern::pictures
