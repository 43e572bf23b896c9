// Prints, as JSON, what the plug-in's AAX build describes to an AAX host.
#include "aax/AaxDescription.h"

#include <juce_events/juce_events.h>

#include <iostream>

int main()
{
    const juce::ScopedJuceInitialiser_GUI juce;
    std::cout << quillfern::aax::toJson (quillfern::aax::describePlugin()) << std::endl;
    return 0;
}
