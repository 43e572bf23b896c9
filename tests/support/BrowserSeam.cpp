/*
 * Defines openInDefaultBrowser to append the address, GET parameters included, to one static list,
 * which openedPages copies and forgetOpenedPages empties.
 */
#include "support/BrowserSeam.h"

#include "editor/WebBrowser.h"

namespace
{
juce::StringArray& pages()
{
    static juce::StringArray opened;
    return opened;
}
} // namespace

juce::StringArray quillfern::test::openedPages()
{
    return pages();
}
void quillfern::test::forgetOpenedPages()
{
    pages().clear();
}

void quillfern::openInDefaultBrowser (const juce::URL& page)
{
    pages().add (page.toString (true));
}
