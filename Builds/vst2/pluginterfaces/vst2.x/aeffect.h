// The VST 2 interface for JUCE's wrapper (and for our test hosts), from the
// free FST header set.
//
// FST leaves five effect opcodes at placeholder values. Hosts send the real
// numbers, so the wrapper would never see a soft bypass, a tail-size or a
// MIDI channel-count query. The FST names are moved aside here and the real
// numbers given to them before anyone else sees them.
#pragma once

#define effSetBypass fstPlaceholder_effSetBypass
#define effGetTailSize fstPlaceholder_effGetTailSize
#define effKeysRequired fstPlaceholder_effKeysRequired
#define effGetNumMidiInputChannels fstPlaceholder_effGetNumMidiInputChannels
#define effGetNumMidiOutputChannels fstPlaceholder_effGetNumMidiOutputChannels

#include <pluginterfaces/fst/aeffect.h>

#undef effSetBypass
#undef effGetTailSize
#undef effKeysRequired
#undef effGetNumMidiInputChannels
#undef effGetNumMidiOutputChannels

enum QuillfernVst2EffectOpcodes
{
    effSetBypass = 44,
    effGetTailSize = 52,
    effKeysRequired = 57,
    effGetNumMidiInputChannels = 78,
    effGetNumMidiOutputChannels = 79
};
