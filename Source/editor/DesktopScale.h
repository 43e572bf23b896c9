#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace quillfern
{
// The scale the desktop asks windows to draw at, where a plug-in cannot learn
// it from the framework. On Linux the framework gives plug-ins no display
// scale (it leaves that to the host), yet many hosts never pass one: the
// window would fill a quarter of the slot a desktop at 200 % gives it. There
// this reads the scale GTK and the desktop announce over XSETTINGS
// (Gdk/WindowScalingFactor, whole numbers). Elsewhere, and without such a
// setting, 1.
float desktopScale();

// The scale the editor draws at when the host asks for `hostScale`: a host's
// own scale stands; told 1 (the framework's word when the host gave none), the
// editor makes up what the framework's own display scale (`framework`, 1 for
// plug-ins on Linux) leaves short of the desktop's.
float editorScaleFor (juce::AudioProcessor::WrapperType wrapper, float hostScale, float desktop, float framework);

// The scale the framework itself gives windows on the main display.
float frameworkScale();
} // namespace quillfern
