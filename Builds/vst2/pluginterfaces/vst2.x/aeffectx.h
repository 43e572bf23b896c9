// The VST 2 interface for JUCE's wrapper, from the free FST header set.
#pragma once
#include <pluginterfaces/fst/aeffectx.h>
