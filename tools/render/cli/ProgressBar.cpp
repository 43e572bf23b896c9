/*
 * Keeps one status line up to date by returning to its first column and overwriting it. Starting a
 * render and destroying the bar both go through finish(), so a drawn bar does not outlive its
 * render.
 */
#include "render/cli/ProgressBar.h"

#include "render/cli/Summary.h"

#include <unistd.h>

namespace quillfern::render
{

namespace
{
    constexpr double delayMs = 1000.0;
    constexpr double intervalMs = 100.0;
    constexpr int barWidth = 30;
} // namespace

ProgressBar::ProgressBar (std::ostream& terminal, bool isTerminal) : out (terminal), enabled (isTerminal)
{
}

ProgressBar::~ProgressBar()
{
    finish();
}

void ProgressBar::start (const juce::String& text)
{
    finish();
    label = text;
    startedAt = juce::Time::getMillisecondCounterHiRes();
    drawnAt = 0.0;
}

void ProgressBar::update (double fraction, double now)
{
    if (! enabled || now - startedAt < delayMs || now - drawnAt < intervalMs)
        return;

    fraction = juce::jlimit (0.0, 1.0, fraction);
    const auto filled = static_cast<int> (fraction * barWidth);
    const auto elapsed = (now - startedAt) / 1000.0;
    // Assumes a steady pace: a quarter done after 2 s leaves 2 * 0.75 / 0.25 = 6 s.
    const auto left = fraction > 0.0 ? elapsed * (1.0 - fraction) / fraction : 0.0;

    // The closing escape sequence erases what a longer previous line left on the right.
    out << "\r[" << juce::String::repeatedString ("#", filled) << juce::String::repeatedString ("-", barWidth - filled)
        << "] " << juce::String (juce::roundToInt (fraction * 100.0)).paddedLeft (' ', 3) << " %  "
        << formatSeconds (left) << " left  " << label << "\x1b[K" << std::flush;
    drawnAt = now;
    shown = true;
}

void ProgressBar::finish()
{
    if (shown)
        out << "\r\x1b[K" << std::flush;

    shown = false;
}

bool standardErrorIsTerminal()
{
    return isatty (STDERR_FILENO) == 1;
}

} // namespace quillfern::render
