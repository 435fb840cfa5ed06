#include "mixing/EffectEditorWindows.h"

EffectEditorWindow::EffectEditorWindow (MainComponent& mainComponent, int track, const juce::String& title, int width,
                                        int height)
    : juce::DocumentWindow (title, juce::Colour (0xff141416), juce::DocumentWindow::closeButton, true),
      owner (mainComponent),
      trackIndex (track)
{
    setUsingNativeTitleBar (false);
    setResizable (true, false);
    setDropShadowEnabled (true);
    centreWithSize (width, height);
}

EQWindow::EQWindow (MainComponent& mainComponent, int track) : EffectEditorWindow (mainComponent, track, "EQ", 720, 500)
{
    setResizeLimits (700, 500, 1100, 820);
    centreWithSize (720, 500);
    setVisible (true);
    toFront (true);
}

CompWindow::CompWindow (MainComponent& mainComponent, int track)
    : EffectEditorWindow (mainComponent, track, "PRO-COMP", 700, 450)
{
    setVisible (true);
    toFront (true);
}

ReverbWindow::ReverbWindow (MainComponent& mainComponent, int track)
    : EffectEditorWindow (mainComponent, track, "REVERB", 600, 350)
{
    setVisible (true);
    toFront (true);
}

DelayWindow::DelayWindow (MainComponent& mainComponent, int track)
    : EffectEditorWindow (mainComponent, track, "DELAY", 550, 320)
{
    setVisible (true);
    toFront (true);
}
