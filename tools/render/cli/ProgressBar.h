#pragma once

#include <juce_core/juce_core.h>

#include <ostream>

namespace quillfern::render
{

// A one-line bar on a terminal, for renders that take more than a moment:
// it appears once a render has run for a second, is redrawn at most ten
// times a second, and is wiped when the render ends. Given a stream that is
// not a terminal it prints nothing, so logs and pipes stay clean.
class ProgressBar
{
public:
    ProgressBar (std::ostream& terminal, bool isTerminal);
    ~ProgressBar();

    // Starts a render; `label` names it on the bar.
    void start (const juce::String& label);

    // At `fraction` done, `now` in milliseconds (juce::Time::getMillisecondCounterHiRes()).
    void update (double fraction, double now);

    // Wipes the bar, if one was drawn.
    void finish();

private:
    std::ostream& out;
    bool enabled;
    juce::String label;
    double startedAt = 0.0, drawnAt = 0.0;
    bool shown = false;
};

// Whether standard error is a terminal.
bool standardErrorIsTerminal();

} // namespace quillfern::render
