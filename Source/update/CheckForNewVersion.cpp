// The processor's background check for a newer version: one request per
// instance, on its own thread, never on the audio or message thread.

#include "engine/QuillfernAudioProcessor.h"
#include "update/UpdateCheck.h"
#include "update/UpdateServer.h"

void QuillfernAudioProcessor::checkForNewVersion()
{
    if (quillfern::update::checksAreOffInThisProgram())
        return;

    const auto address =
        quillfern::update::updateCheckAddress (quillfern::update::serverBaseAddress(), JucePlugin_VersionString);
    newVersionAvailable.store (quillfern::update::serverReportsNewerVersion (address));
}
