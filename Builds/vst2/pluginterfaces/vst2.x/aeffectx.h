// The VST 2 interface for JUCE's wrapper, from the free FST header set, with
// the opcode numbers that aeffect.h puts right.
#pragma once

#include "aeffect.h"
#include <pluginterfaces/fst/aeffectx.h>
