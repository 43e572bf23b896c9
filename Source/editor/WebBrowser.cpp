/*
 * Hands the page to the framework's launcher and drops its result.
 */
#include "editor/WebBrowser.h"

void quillfern::openInDefaultBrowser (const juce::URL& page)
{
    page.launchInDefaultBrowser();
}
