#pragma once

#include "engine/QuillfernAudioProcessor.h"
#include "engine/SavedStateReader.h"

namespace quillfern
{

// Assigns the parameters from a saved state's attribute texts, as restoring
// does: an absent attribute leaves its parameter as it is.
void applyStateAttributes (QuillfernAudioProcessor& processor, const StateAttributes& attributes);

} // namespace quillfern
