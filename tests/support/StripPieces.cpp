/*
 * Loads a picture from a single file or, when that file is absent, joins numbered pieces top to
 * bottom, a missing piece reaching the joining code as an invalid image that ends the sequence.
 */
#include "support/StripPieces.h"

#include <vector>

namespace quillfern::test
{
juce::Image stackedPieces (const std::function<juce::Image (int piece)>& load)
{
    std::vector<juce::Image> pieces;
    // The count of pieces so far is the next index, so a gap ends the strip: with 00, 01 and 03
    // present, 03 is not asked for.
    for (auto piece = load (0); piece.isValid(); piece = load (static_cast<int> (pieces.size())))
        pieces.push_back (piece);
    if (pieces.empty())
        return {};

    int height = 0;
    for (const auto& piece : pieces)
        height += piece.getHeight();
    // Format and width come from the first piece, so a wider later piece would be cut at the
    // right.
    juce::Image strip (pieces.front().getFormat(), pieces.front().getWidth(), height, true, juce::SoftwareImageType());
    juce::Graphics g (strip);
    int top = 0;
    for (const auto& piece : pieces)
    {
        g.drawImageAt (piece, 0, top);
        top += piece.getHeight();
    }
    return strip;
}

juce::Image committedPicture (const juce::File& folder, const juce::String& name)
{
    const auto file = folder.getChildFile (name);
    if (file.existsAsFile())
        return juce::ImageFileFormat::loadFrom (file);
    return stackedPieces (
        [&] (int piece)
        {
            const auto pieceFile =
                folder.getChildFile (file.getFileNameWithoutExtension() + juce::String::formatted ("_%02d.png", piece));
            return pieceFile.existsAsFile() ? juce::ImageFileFormat::loadFrom (pieceFile) : juce::Image();
        });
}
} // namespace quillfern::test
