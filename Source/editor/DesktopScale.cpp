/*
 * Looks up the desktop's and the framework's scales and works out the editor's. editorScaleFor
 * uses just the scales passed to it, so it can be tried without a display.
 */
#if defined(__linux__)
// The framework's X11 window system, with the XSETTINGS it already keeps up
// to date from the desktop.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#endif
#include "editor/DesktopScale.h"

#include <cmath>

float quillfern::desktopScale()
{
#if JUCE_LINUX
    if (auto* windowSystem = juce::XWindowSystem::getInstance())
        if (auto* settings = windowSystem->getXSettings())
        {
            const auto factor = settings->getSetting (juce::XWindowSystem::getWindowScalingFactorSettingName());
            // Accepts 2, 3 and 4; other values end at 1.
            if (factor.isValid() && factor.integerValue > 1 && factor.integerValue <= 4)
                return static_cast<float> (factor.integerValue);
        }
#endif
    return 1.0f;
}

float quillfern::editorScaleFor (juce::AudioProcessor::WrapperType wrapper, float hostScale, float desktop,
                                 float framework)
{
    const auto hostGaveNone = std::abs (hostScale - 1.0f) < 1.0e-3f;
    // Desktop 2 over framework 1.5 gives 1.33. The 0.1 % margin ignores rounding differences, and
    // the test for framework above 0 guards the division.
    if (wrapper != juce::AudioProcessor::wrapperType_Undefined && hostGaveNone && framework > 0.0f
        && desktop > framework * 1.001f)
        return desktop / framework;
    return hostScale;
}

float quillfern::frameworkScale()
{
    // Null when there is no display.
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return static_cast<float> (display->scale);
    return 1.0f;
}
