/*
 * Draws one render as a single picture: a waveform panel per channel above a gain panel on the
 * left, all on one time axis, with the attack stretch and a table of figures on the right.
 * drawPlot lays out the page and works out the time axis; each panel function then makes its own
 * value axis and paints from back to front, frame, grid, data and labels. The left panels draw one
 * data column per pixel, which is why plotColumnsFor hands out their width.
 */
#include "render/measure/PlotImage.h"

#include "render/measure/PlotAxes.h"
#include "render/cli/Summary.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace quillfern::render
{

namespace
{
    // The page: 1600 x 1000, waveforms and gains on the left sharing one
    // time axis, the attack and the figures on the right.
    constexpr int pageWidth = 1600, pageHeight = 1000;
    // The space left of each panel holds its value labels, which start 78 pixels before the
    // panel's edge. At the left edge of the page the rotated titles need room as well.
    constexpr int leftX = 120, leftWidth = 940;
    constexpr int rightX = 1170, rightWidth = 400;
    // These 510 pixels are divided among the channels, with gaps between them.
    constexpr int panelsTop = 130, waveformsBottom = 640;
    constexpr int gainTop = 690, gainBottom = 890;
    // The attack panel starts lower than the waveforms because its two caption lines are drawn up
    // to 44 pixels above it.
    constexpr int zoomTop = 175, zoomBottom = 540;

    const juce::Colour pageColour (0xffffffff), panelColour (0xfffafafa), borderColour (0xffbdbdbd),
        gridColour (0xffe4e4e4), zeroColour (0xff9e9e9e), textColour (0xff212121), quietTextColour (0xff616161),
        inputColour (0xff303030), outputColour (0xffa9c8e8), addedColour (0xff1565c0), raiseColour (0xff2e7d32),
        limiterColour (0xffc62828), markerColour (0xffef6c00);

    // DejaVu Sans, when the system has it, so that the picture comes out the
    // same on every machine; otherwise the default sans-serif face.
    juce::Font fontOf (float height, bool bold = false)
    {
        // The font files are read once per process, on the first call, and the static faces are
        // reused after that. A file that is missing or empty gives a null face.
        static const auto load = [] (const char* name) -> juce::Typeface::Ptr
        {
            juce::MemoryBlock data;
            const juce::File file (juce::String ("/usr/share/fonts/truetype/dejavu/") + name);

            if (! file.loadFileAsData (data) || data.isEmpty())
                return nullptr;

            return juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
        };
        static const auto regular = load ("DejaVuSans.ttf");
        static const auto heavy = load ("DejaVuSans-Bold.ttf");
        const auto& face = bold ? heavy : regular;

        // Each weight falls back by itself, so a system with only the regular file still gets a
        // bold default face.
        if (face == nullptr)
            return juce::Font (height, bold ? juce::Font::bold : juce::Font::plain);

        return juce::Font (face).withHeight (height);
    }

    // Maps values to pixels inside a panel.
    struct Axis
    {
        // The two values must differ, or the mapping divides by zero; the callers widen their
        // ranges to ensure it. Value axes pass the panel's bottom as `from`, because pixels count
        // downwards. With -1 to 1 on 639 to 131, the value 0 lands on 385.
        double low, high;
        float from, to; // pixel positions of low and high

        // Values beyond low and high are not clamped but map to pixels outside the panel, so the
        // panels clip before they draw data.
        float operator() (double value) const
        {
            return from + static_cast<float> ((value - low) / (high - low)) * (to - from);
        }
    };

    // Has to come before a panel's grid and data, which the fill would cover.
    void drawPanelFrame (juce::Graphics& g, juce::Rectangle<int> area)
    {
        g.setColour (panelColour);
        g.fillRect (area);
        g.setColour (borderColour);
        g.drawRect (area);
    }

    void drawVerticalTitle (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area)
    {
        // Undoes the rotation on return, so that later drawing is upright again.
        juce::Graphics::ScopedSaveState saved (g);
        const auto centre = area.getCentre().toFloat();
        g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, centre.x, centre.y));
        g.setColour (quietTextColour);
        g.setFont (fontOf (14.0f));
        // The box is as wide as the area is tall: after the quarter turn its width runs up the
        // page.
        g.drawText (text, juce::Rectangle<float> (static_cast<float> (area.getHeight()), 20.0f).withCentre (centre),
                    juce::Justification::centred, false);
    }

    // Horizontal grid lines with labels on the left.
    void drawValueTicks (juce::Graphics& g, juce::Rectangle<int> area, const Axis& y, double step, int decimals,
                         const juce::String& unit, bool plus)
    {
        g.setFont (fontOf (13.0f));

        for (const auto value : ticksBetween (y.low, y.high, step))
        {
            const auto pixel = y (value);
            // The zero line is darker than the rest of the grid, as the level that waveforms and
            // gains are read against.
            g.setColour (std::abs (value) < 1e-9 ? zeroColour : gridColour);
            g.drawHorizontalLine (juce::roundToInt (pixel), static_cast<float> (area.getX() + 1),
                                  static_cast<float> (area.getRight() - 1));
            g.setColour (textColour);
            // The label's box is 72 pixels wide and ends 6 pixels left of the panel, centred on
            // its grid line by the 9 pixels above and below.
            g.drawText (tickLabel (value, decimals, plus) + unit,
                        juce::Rectangle<float> (static_cast<float> (area.getX() - 78), pixel - 9.0f, 72.0f, 18.0f),
                        juce::Justification::centredRight, false);
        }
    }

    // Vertical grid lines; labels below the area when `labelled`.
    void drawTimeTicks (juce::Graphics& g, juce::Rectangle<int> area, const Axis& x, double step, int decimals,
                        bool labelled)
    {
        g.setFont (fontOf (13.0f));

        for (const auto value : ticksBetween (x.low, x.high, step))
        {
            const auto pixel = x (value);
            g.setColour (gridColour);
            g.drawVerticalLine (juce::roundToInt (pixel), static_cast<float> (area.getY() + 1),
                                static_cast<float> (area.getBottom() - 1));

            // The waveform panels pass false, as the gain panel below them carries the times for
            // the axis they share.
            if (labelled)
            {
                g.setColour (textColour);
                g.drawText (
                    tickLabel (value, decimals, false),
                    juce::Rectangle<float> (pixel - 40.0f, static_cast<float> (area.getBottom() + 4), 80.0f, 18.0f),
                    juce::Justification::centredTop, false);
            }
        }
    }

    // On a light box of its own, so that a waveform under it cannot hide it.
    void drawPanelLabel (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text)
    {
        const auto font = fontOf (14.0f, true);
        // Sized from the measured text plus 5 pixels on either side, so the font must be chosen
        // before the box.
        const auto box = juce::Rectangle<int> (area.getX() + 4, area.getY() + 4,
                                               juce::roundToInt (font.getStringWidthFloat (text)) + 10, 20);
        g.setColour (pageColour.withAlpha (0.85f));
        g.fillRect (box);
        g.setFont (font);
        g.setColour (textColour);
        g.drawText (text, box.withTrimmedLeft (5), juce::Justification::centredLeft, false);
    }

    // Gives 0 when there are no samples at all. Empty columns are passed over, since their low and
    // high come from no sample.
    double largestMagnitude (const std::vector<std::vector<SampleRange>>& columns)
    {
        double largest = 0.0;

        for (const auto& channel : columns)
            for (const auto& range : channel)
                if (! range.empty)
                    largest = std::max ({ largest, std::abs (static_cast<double> (range.low)),
                                          std::abs (static_cast<double> (range.high)) });

        return largest;
    }

    // Full scale, or more when the file goes over it, in steps of 0.5.
    double waveformLimit (double largest)
    {
        // A peak of 1.2 gives 1.5, and one of 0.3 gives 1.0. Silence gives 1.0 too, so the value
        // axis built from this always has some height.
        return std::max (1.0, std::ceil (largest * 2.0) / 2.0);
    }

    juce::String channelName (int channel, int numChannels)
    {
        return numChannels == 1 ? "Mono" : (channel == 0 ? "Left" : "Right");
    }

    void drawColumns (juce::Graphics& g, const std::vector<SampleRange>& columns, const Axis& y, juce::Colour colour,
                      int originX)
    {
        g.setColour (colour);

        for (size_t column = 0; column < columns.size(); ++column)
        {
            const auto& range = columns[column];

            if (range.empty)
                continue;

            // The high value gives the smaller pixel number, so it is the top edge of the bar.
            const auto top = y (range.high);
            const auto bottom = y (range.low);
            // At least one pixel tall, so that silence or a constant level still shows as a line.
            g.fillRect (juce::Rectangle<float> (static_cast<float> (originX + static_cast<int> (column)), top, 1.0f,
                                                std::max (1.0f, bottom - top)));
        }
    }

    // Each column's highest and lowest sample over its neighbours too, so that
    // a tone whose cycles are longer than a column draws a calm envelope
    // rather than a zigzag.
    struct Envelope
    {
        // One entry per column in all three vectors. Where present is false, top and bottom carry
        // no level and must not be drawn.
        std::vector<float> top, bottom;
        std::vector<bool> present;
    };

    Envelope envelopeOf (const std::vector<SampleRange>& columns, int reach)
    {
        const auto n = static_cast<int> (columns.size());
        Envelope envelope { std::vector<float> (columns.size()), std::vector<float> (columns.size()),
                            std::vector<bool> (columns.size()) };

        for (int c = 0; c < n; ++c)
        {
            SampleRange around;

            // The window is cut off at both ends: with a reach of 3, column 0 looks at columns 0
            // to 3 and column 10 at 7 to 13. A reach of 0 leaves each column its own range.
            for (int k = std::max (0, c - reach); k <= std::min (n - 1, c + reach); ++k)
                if (! columns[static_cast<size_t> (k)].empty)
                {
                    around.include (columns[static_cast<size_t> (k)].high);
                    around.include (columns[static_cast<size_t> (k)].low);
                }

            const auto i = static_cast<size_t> (c);
            // A column without samples stays absent even if its neighbours have some, so that
            // smoothing does not paper over a gap.
            envelope.present[i] = ! columns[i].empty && ! around.empty;
            envelope.top[i] = around.high;
            envelope.bottom[i] = around.low;
        }

        return envelope;
    }

    // Where the output's envelope reaches beyond the input's, filled: the
    // raise; then the input's envelope as an outline over everything.
    void drawChange (juce::Graphics& g, const std::vector<SampleRange>& input, const std::vector<SampleRange>& output,
                     const Axis& y, juce::Colour added, juce::Colour outline, int originX, int reach)
    {
        const auto in = envelopeOf (input, reach), out = envelopeOf (output, reach);
        g.setColour (added);

        // Stops at the shorter of the two, since both envelopes are indexed by the same column.
        for (size_t c = 0; c < std::min (input.size(), output.size()); ++c)
        {
            if (! in.present[c] || ! out.present[c])
                continue;

            const auto x = static_cast<float> (originX + static_cast<int> (c));

            // With an input top of 0.5 and an output top of 0.7, the strip between those two
            // levels is filled. Where the output reaches less far than the input, nothing is
            // added.
            if (out.top[c] > in.top[c])
                g.fillRect (juce::Rectangle<float> (x, y (out.top[c]), 1.0f, y (in.top[c]) - y (out.top[c])));

            // The same below the zero line, where reaching further means a lower value and a
            // larger pixel number.
            if (out.bottom[c] < in.bottom[c])
                g.fillRect (juce::Rectangle<float> (x, y (in.bottom[c]), 1.0f, y (out.bottom[c]) - y (in.bottom[c])));
        }

        juce::Path top, bottom;
        // Says whether the outline has a point to continue from. An empty column clears it, so the
        // line breaks there and begins anew after the gap.
        auto started = false;

        for (size_t c = 0; c < input.size(); ++c)
        {
            if (! in.present[c])
            {
                started = false;
                continue;
            }

            // Half a pixel in, so that the stroke runs through the middle of the column that the
            // fills cover from its left edge.
            const auto x = static_cast<float> (originX + static_cast<int> (c)) + 0.5f;
            started ? top.lineTo (x, y (in.top[c])) : top.startNewSubPath (x, y (in.top[c]));
            started ? bottom.lineTo (x, y (in.bottom[c])) : bottom.startNewSubPath (x, y (in.bottom[c]));
            started = true;
        }

        // Stroked after the fills, which would otherwise hide it wherever the effect adds
        // something.
        g.setColour (outline);
        g.strokePath (top, juce::PathStrokeType (1.0f));
        g.strokePath (bottom, juce::PathStrokeType (1.0f));
    }

    // The limit and time axis come from the caller and are the same for every channel, so that
    // heights and positions can be compared between panels.
    void drawWaveformPanel (juce::Graphics& g, juce::Rectangle<int> area, const PlotData& data, int channel,
                            double limit, const Axis& time, double timeStep)
    {
        drawPanelFrame (g, area);
        const Axis y { -limit, limit, static_cast<float> (area.getBottom() - 1), static_cast<float> (area.getY() + 1) };
        // A limit of 1.0 spans 2.0 and takes steps of 0.5, four intervals. A limit of 2.5 spans
        // 5.0, where 0.5 would make ten, so the step becomes 1.0.
        const auto step = niceStep (2.0 * limit, 8.0, { 0.5, 1.0 });
        drawTimeTicks (g, area, time, timeStep, 0, false);
        drawValueTicks (g, area, y, step, std::max (1, decimalsFor (step)), {}, true);

        {
            // Keeps the data off the border. The clip ends with this block, because the texts that
            // follow must not be cut by it.
            juce::Graphics::ScopedSaveState saved (g);
            g.reduceClipRegion (area.reduced (1));
            // The output filled, what it adds beyond the input in a strong
            // colour, and the input's envelope as an outline on top.
            const auto& input = data.input[static_cast<size_t> (channel)];
            const auto& output = data.output[static_cast<size_t> (channel)];
            // The order matters: the output's fill goes down first, then drawChange lays the added
            // part and the input's outline over it.
            drawColumns (g, output, y, outputColour, leftX);
            drawChange (g, input, output, y, addedColour, inputColour, leftX, 3);
        }

        // Where full scale and -6 dBFS lie, for those who think in decibels.
        g.setFont (fontOf (12.0f));
        g.setColour (quietTextColour);

        // A sample value of 0.5 is 20 log10 (0.5), about -6.02 dB. Both levels are on the axis at
        // any scale, as the limit is at least 1.0.
        for (const auto& [value, text] : { std::pair { 1.0, "0 dBFS" }, std::pair { 0.5, "-6 dBFS" } })
            g.drawText (
                juce::String (juce::CharPointer_UTF8 (text)).replace ("-", juce::CharPointer_UTF8 ("\xe2\x88\x92")),
                juce::Rectangle<float> (static_cast<float> (area.getRight() - 70), y (value) + 2.0f, 64.0f, 15.0f),
                juce::Justification::topRight, false);

        drawPanelLabel (g, area, channelName (channel, data.numChannels) + " channel");
    }

    void drawGainPanel (juce::Graphics& g, juce::Rectangle<int> area, const PlotData& data, const Axis& time,
                        double timeStep, int timeDecimals)
    {
        drawPanelFrame (g, area);
        // A gain that is not finite (a column of silence) does not stretch the axis.
        auto highest = 0.0, deepest = 0.0;

        for (const auto raise : data.raiseDb)
            if (std::isfinite (raise))
                highest = std::max (highest, static_cast<double> (raise));

        for (const auto reduction : data.limiterDb)
            if (std::isfinite (reduction))
                deepest = std::min (deepest, static_cast<double> (reduction));

        // At least 2 dB, from -1 to 1, so a file the effect leaves alone still gets a usable axis.
        const auto span = std::max (1.0, highest) - std::min (-1.0, deepest);
        const auto step = niceStep (span, 6.0, { 0.5, 1.0, 2.0, 3.0, 6.0, 12.0, 24.0 });
        // Both ends are rounded outwards to whole steps, so each carries a tick. A highest raise
        // of 4.2 dB with a reduction of 0.3 dB spans 5.2, takes a step of 1 and runs from -1 to 5.
        const Axis y { std::floor (std::min (-1.0, deepest) / step) * step,
                       std::ceil (std::max (1.0, highest) / step) * step, static_cast<float> (area.getBottom() - 1),
                       static_cast<float> (area.getY() + 1) };

        drawTimeTicks (g, area, time, timeStep, timeDecimals, true);
        // Of the listed steps only 0.5 needs a decimal.
        drawValueTicks (g, area, y, step, step < 1.0 ? 1 : 0, " dB", true);

        // Holds until the function returns, so the axis labels, which lie outside the panel, have
        // to be drawn before it.
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (area.reduced (1));
        const auto zero = y (0.0);

        // The pairs hold pointers, so the gain vectors are not copied for the loop.
        for (const auto& [values, colour] :
             { std::pair { &data.raiseDb, raiseColour }, std::pair { &data.limiterDb, limiterColour } })
        {
            juce::Path outline;

            for (size_t column = 0; column < values->size(); ++column)
            {
                const auto x = static_cast<float> (leftX + static_cast<int> (column));
                const auto level = y ((*values)[column]);
                g.setColour (colour.withAlpha (0.3f));
                // Taking the smaller pixel as the top and the distance as the height serves both
                // signs: raises fill upwards from the zero line, reductions downwards.
                g.fillRect (juce::Rectangle<float> (x, std::min (zero, level), 1.0f, std::abs (level - zero)));

                if (column == 0)
                    outline.startNewSubPath (x, level);
                else
                    outline.lineTo (x, level);
            }

            g.setColour (colour);
            g.strokePath (outline, juce::PathStrokeType (1.5f));
        }
    }

    // Samples spread over a number of columns, each column their range.
    std::vector<SampleRange> columnsOf (const std::vector<float>& samples, int numColumns)
    {
        std::vector<SampleRange> columns (static_cast<size_t> (std::max (0, numColumns)));

        // Without columns there is nowhere to put a sample, so the loop does not run and the
        // result is empty.
        for (size_t i = 0; i < samples.size() && ! columns.empty(); ++i)
        {
            // The index stays in range: with 1000 samples in 398 columns, the last sample, 999,
            // goes to column 397. With fewer samples than columns, some columns receive none.
            const auto column = i * columns.size() / samples.size();
            // A value that is not finite counts as silence, so it cannot spoil its column's range.
            columns[column].include (std::isfinite (samples[i]) ? samples[i] : 0.0f);
        }

        return columns;
    }

    // Zero counts as positive: 0.2, -0.1, 0, -0.3 has three changes. Fewer than two samples give
    // 0.
    int signChanges (const std::vector<float>& samples)
    {
        auto count = 0;

        for (size_t i = 1; i < samples.size(); ++i)
            count += (samples[i - 1] < 0.0f) != (samples[i] < 0.0f) ? 1 : 0;

        return count;
    }

    // The loudest channel of the attack stretch, drawn as the overview is.
    void drawAttackPanel (juce::Graphics& g, juce::Rectangle<int> area, const PlotData& data)
    {
        drawPanelFrame (g, area);
        const auto& attack = data.attack;

        // Returns before any axis is made, since an empty stretch has neither a time range nor a
        // peak to scale by.
        if (attack.input.empty() || attack.input[0].empty())
        {
            drawPanelLabel (g, area, "No attack: the file is empty");
            return;
        }

        auto channel = 0;
        double largest = 0.0;

        // Input and output both count towards the loudest channel. Only a strictly larger value
        // moves the choice, so a tie, or silence throughout, keeps the earlier channel. The output
        // is read at the input's indices and must be at least as long.
        for (size_t c = 0; c < attack.input.size(); ++c)
            for (size_t i = 0; i < attack.input[c].size(); ++i)
                for (auto value : { attack.input[c][i], attack.output[c][i] })
                    if (std::isfinite (value) && std::abs (value) > largest)
                    {
                        largest = std::abs (value);
                        channel = static_cast<int> (c);
                    }

        // Counted from the attack, so that the marker sits at 0 and earlier frames are negative:
        // 240 frames before it at 48000 Hz is -5 ms.
        const auto toMs = [&] (juce::int64 frame)
        { return static_cast<double> (frame - attack.attackFrame) * 1000.0 / data.sampleRate; };
        const auto numFrames = static_cast<juce::int64> (attack.input[0].size());
        // The added thousandth of a millisecond keeps the axis from having no width when the
        // stretch is a single frame.
        const Axis x { toMs (attack.startFrame),
                       std::max (toMs (attack.startFrame + numFrames - 1), toMs (attack.startFrame) + 1e-3),
                       static_cast<float> (area.getX() + 1), static_cast<float> (area.getRight() - 1) };
        // Scaled to the stretch's own peak, for detail.
        const auto limit = std::max (0.1, std::ceil (largest * 10.0) / 10.0);
        const Axis y { -limit, limit, static_cast<float> (area.getBottom() - 1), static_cast<float> (area.getY() + 1) };
        // A peak of 0.43 gives a limit of 0.5 and a span of 1.0. Steps of 0.05 and 0.1 would make
        // 20 and 10 intervals, so 0.2 is taken.
        const auto valueStep = niceStep (2.0 * limit, 8.0, { 0.05, 0.1, 0.2, 0.25, 0.5, 1.0, 2.0 });
        const auto msStep = niceStep (x.high - x.low, 6.0, { 0.1, 0.2, 0.5, 1.0, 2.0, 5.0, 10.0, 20.0, 50.0 });

        drawTimeTicks (g, area, x, msStep, decimalsFor (msStep), true);
        drawValueTicks (g, area, y, valueStep, decimalsFor (valueStep), {}, true);

        {
            juce::Graphics::ScopedSaveState saved (g);
            g.reduceClipRegion (area.reduced (1));

            // As the overview draws the file, a pixel column at a time, so
            // that the raise reads the same way here and stays readable on a
            // noisy attack, where two lines sample by sample would not.
            const auto left = area.getX() + 1;
            // Two pixels less than the panel, one for each side of the border, which makes 398
            // columns at the present width.
            const auto numColumns = area.getWidth() - 2;
            const auto& dry = attack.input[static_cast<size_t> (channel)];
            const auto input = columnsOf (dry, numColumns);
            const auto output = columnsOf (attack.output[static_cast<size_t> (channel)], numColumns);
            // A tone keeps its wave; noise, whose wave would be a scribble at
            // this scale, is drawn as its envelope.
            const auto isNoisy = signChanges (dry) > numColumns / 4;
            drawColumns (g, output, y, outputColour, left);
            // Above 99 sign changes, a quarter of the 398 columns, the envelope reaches over three
            // neighbours on each side, as in the waveform panels. At or below that, a reach of 0
            // follows the wave itself.
            drawChange (g, input, output, y, addedColour, inputColour, left, isNoisy ? 3 : 0);

            // Drawn after the data and inside the clip, so the dashes lie over the waveform but
            // not over the border.
            g.setColour (markerColour);
            const auto marker = x (0.0);
            const float dashes[] = { 6.0f, 4.0f };
            g.drawDashedLine (juce::Line<float> (marker, static_cast<float> (area.getY()), marker,
                                                 static_cast<float> (area.getBottom())),
                              dashes, 2, 1.5f);
        }

        // The caption gives the place in the whole file, whereas the axis counts from the marker.
        const auto seconds = static_cast<double> (attack.attackFrame) / data.sampleRate;
        // The score is printed as a raise in dB only if the stretch was chosen by its raise;
        // otherwise the caption says that the input's peak decided.
        const auto what = attack.chosenByRaise ? "Strongest attack: raise +" + juce::String (attack.score, 2) + " dB"
                                               : juce::String ("Loudest input peak (no raise)");
        g.setFont (fontOf (15.0f, true));
        g.setColour (textColour);
        g.drawText (what, area.getX(), area.getY() - 44, area.getWidth(), 20, juce::Justification::centredLeft, false);
        g.setFont (fontOf (13.0f));
        g.setColour (quietTextColour);
        g.drawText (channelName (channel, data.numChannels) + " channel at " + juce::String (seconds, 3) + " s",
                    area.getX(), area.getY() - 24, area.getWidth(), 18, juce::Justification::centredLeft, false);
        g.setColour (quietTextColour);
        g.setFont (fontOf (14.0f));
        g.drawText ("time from the marker (ms)", area.withY (area.getBottom() + 24).withHeight (20),
                    juce::Justification::centred, false);
    }

    void drawFigures (juce::Graphics& g, juce::Rectangle<int> area, const RenderReport& report)
    {
        // Each row names its figure by a pointer to member, so one loop reads the same field from
        // the input's and the output's figures. A further figure needs only another row, as long
        // as the area has the height for it.
        struct Row
        {
            const char* label;
            const char* unit;
            double SignalFigures::*figure;
        };
        const Row rows[] = {
            { "sample peak", "dBFS", &SignalFigures::samplePeakDbfs },
            { "true peak", "dBTP", &SignalFigures::truePeakDbtp },
            { "loudness", "LUFS", &SignalFigures::integratedLufs },
            { "RMS", "dBFS", &SignalFigures::rmsDbfs },
            { "crest factor", "dB", &SignalFigures::crestFactorDb },
        };

        g.setColour (textColour);
        g.setFont (fontOf (15.0f, true));
        // area is a copy that shrinks from the top with each row. The header and five rows of 26
        // pixels take 156 of the 180 the caller gives.
        auto line = area.removeFromTop (26);
        g.drawText ("Figures", line.removeFromLeft (140), juce::Justification::centredLeft, false);
        g.drawText ("input", line.removeFromLeft (125), juce::Justification::centredRight, false);
        g.drawText ("output", line.removeFromLeft (125), juce::Justification::centredRight, false);
        g.setColour (borderColour);
        // The header has been cut off by now, so the top of what remains is the line just under
        // it.
        g.drawHorizontalLine (area.getY(), static_cast<float> (area.getX()), static_cast<float> (area.getX() + 390));
        g.setFont (fontOf (15.0f));

        for (const auto& row : rows)
        {
            line = area.removeFromTop (26);
            g.setColour (quietTextColour);
            g.drawText (row.label, line.removeFromLeft (140), juce::Justification::centredLeft, false);
            g.setColour (textColour);

            // Input first, then output, to match the order of the column headings.
            for (const auto* figures : { &report.dry, &report.processed })
                g.drawText (formatFigure (*figures, row.figure, row.unit)
                                .replace ("-", juce::CharPointer_UTF8 ("\xe2\x88\x92")),
                            line.removeFromLeft (125), juce::Justification::centredRight, false);
        }
    }

    void drawLegend (juce::Graphics& g, juce::Point<int> origin)
    {
        // Uses the same colour constants as the panels, so a changed colour shows up here as well.
        const std::pair<const char*, juce::Colour> entries[] = {
            { "input (dry, outline)", inputColour },     { "output (processed)", outputColour },
            { "added by the effect", addedColour },      { "stage 1 raise", raiseColour },
            { "limiter gain reduction", limiterColour }, { "strongest attack", markerColour },
        };

        g.setFont (fontOf (14.0f));
        auto x = origin.x;

        for (const auto& [text, colour] : entries)
        {
            g.setColour (colour);
            g.fillRect (x, origin.y + 3, 22, 12);
            g.setColour (textColour);
            // Measured rather than fixed, so that the entries follow closely whatever their
            // length. A text 100 pixels wide gets 108, and the next entry starts 28 + 108 + 22 =
            // 158 pixels further on.
            const auto width = juce::roundToInt (fontOf (14.0f).getStringWidthFloat (text)) + 8;
            g.drawText (text, x + 28, origin.y, width, 18, juce::Justification::centredLeft, false);
            x += 28 + width + 22;
        }
    }
} // namespace

// The same for any argument, as the page has a fixed size. Data gathered into this many columns
// fills the left panels exactly.
int plotColumnsFor (int)
{
    return leftWidth;
}

juce::Image drawPlot (const PlotData& data, const RenderReport& report)
{
    juce::Image image (juce::Image::RGB, pageWidth, pageHeight, true);
    juce::Graphics g (image);
    g.fillAll (pageColour);

    g.setColour (textColour);
    g.setFont (fontOf (26.0f, true));
    // The last argument lets a title that is too long end in an ellipsis instead of running off
    // the page.
    g.drawText (juce::String (juce::CharPointer_UTF8 ("Quillfern: ")) + report.input.getFileName()
                    + juce::String (juce::CharPointer_UTF8 (" \xe2\x86\x92 ")) + report.output.getFileName(),
                leftX - 80, 16, pageWidth - leftX, 34, juce::Justification::centredLeft, true);
    g.setFont (fontOf (17.0f));
    g.setColour (quietTextColour);
    g.drawText (settingsText (report) + juce::String (juce::CharPointer_UTF8 ("   \xc2\xb7   ")) + formatText (report),
                leftX - 80, 52, pageWidth - leftX, 24, juce::Justification::centredLeft, true);
    drawLegend (g, { leftX - 80, 92 });

    // Counts at least one frame, so that an empty file does not give the time axis a length of
    // zero.
    const auto duration =
        static_cast<double> (std::max (data.numFrames, static_cast<juce::int64> (1))) / data.sampleRate;
    // Runs over the same pixels as the columns, which start at leftX, so a grid line and the data
    // at that moment coincide.
    const Axis time { 0.0, duration, static_cast<float> (leftX), static_cast<float> (leftX + leftWidth) };
    // For 47 seconds, a step of 2 would make 23.5 intervals and 5 makes 9.4, so ticks come every 5
    // seconds.
    const auto timeStep =
        niceStep (duration, 10.0, { 0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1,  0.2,   0.25,  0.5,
                                    1.0,   2.0,   5.0,   10.0, 15.0, 30.0, 60.0, 120.0, 300.0, 600.0 });

    // One limit for the input and output of all channels, so that a quieter channel also looks
    // quieter.
    const auto limit = waveformLimit (std::max (largestMagnitude (data.input), largestMagnitude (data.output)));
    // Needs at least one channel. Two channels get (510 - 30) / 2 = 240 pixels each: the second
    // starts at 400 and ends at 640, the bottom set for the waveforms.
    const auto waveformHeight = (waveformsBottom - panelsTop - 30 * (data.numChannels - 1)) / data.numChannels;

    for (int channel = 0; channel < data.numChannels; ++channel)
    {
        const juce::Rectangle<int> area (leftX, panelsTop + channel * (waveformHeight + 30), leftWidth, waveformHeight);
        drawWaveformPanel (g, area, data, channel, limit, time, timeStep);
    }

    drawVerticalTitle (g, "sample value (full scale = 1.0)", { 10, panelsTop, 24, waveformsBottom - panelsTop });

    const juce::Rectangle<int> gainArea (leftX, gainTop, leftWidth, gainBottom - gainTop);
    drawGainPanel (g, gainArea, data, time, timeStep, decimalsFor (timeStep));
    // Comes after the panel so that its light box lies over the curves; the panel's clip is
    // already undone by then.
    drawPanelLabel (g, gainArea,
                    "Gain change: stage 1 raise (+), limiter (" + juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92"))
                        + ")");
    drawVerticalTitle (g, "gain (dB)", { 10, gainTop, 24, gainBottom - gainTop });
    g.setColour (quietTextColour);
    g.setFont (fontOf (14.0f));
    g.drawText ("time (s)", leftX, gainBottom + 26, leftWidth, 20, juce::Justification::centred, false);

    drawAttackPanel (g, { rightX, zoomTop, rightWidth, zoomBottom - zoomTop }, data);
    drawFigures (g, { rightX, 620, rightWidth, 180 }, report);

    return image;
}

} // namespace quillfern::render
