#include "mixing/EffectEditorWindows.h"

#include "mixing/CompEditor.h"
#include "mixing/EQEditor.h"
#include "mixing/ReverbDelayEditors.h"

EffectEditorWindow::EffectEditorWindow (MainComponent& mainComponent, int trackIndex, const juce::String& title)
    : juce::DocumentWindow (title, juce::Colour (0xff141416), juce::DocumentWindow::closeButton, true),
      owner (mainComponent),
      target (mainComponent, trackIndex)
{
    setUsingNativeTitleBar (false);
    setResizable (true, false);
    setDropShadowEnabled (true);
}

void EffectEditorWindow::showWithContent (juce::Component* content, int width, int height)
{
    setContentOwned (content, true);
    if (width > 0 && height > 0)
        centreWithSize (width, height);
    else
        centreWithSize (getWidth(), getHeight());
    setVisible (true);
    toFront (true);
}

namespace
{
    template <typename Content>
    void refreshContent (juce::DocumentWindow& window)
    {
        if (auto* content = dynamic_cast<Content*> (window.getContentComponent()))
            content->refreshFromModel();
    }
}

//==============================================================================
EQWindow::EQWindow (MainComponent& mainComponent, int trackIndex) : EffectEditorWindow (mainComponent, trackIndex, "EQ")
{
    auto* content = new EQContent (mainComponent, trackIndex, *this);
    setResizeLimits (700, 500, 1100, 820);
    showWithContent (content, 720, 500);
}

void EQWindow::refreshFromModel() { refreshContent<EQContent> (*this); }

//==============================================================================
CompWindow::CompWindow (MainComponent& mainComponent, int trackIndex)
    : EffectEditorWindow (mainComponent, trackIndex, "PRO-COMP")
{
    // The window opens around its whole content, so the fifth row (makeup gain) shows.
    showWithContent (new CompContent (mainComponent, trackIndex, *this), 0, 0);
}

void CompWindow::refreshFromModel() { refreshContent<CompContent> (*this); }

//==============================================================================
ReverbWindow::ReverbWindow (MainComponent& mainComponent, int trackIndex)
    : EffectEditorWindow (mainComponent, trackIndex, "REVERB")
{
    showWithContent (new ReverbContent (mainComponent, trackIndex, *this), 600, 350);
}

void ReverbWindow::refreshFromModel() { refreshContent<ReverbContent> (*this); }

//==============================================================================
DelayWindow::DelayWindow (MainComponent& mainComponent, int trackIndex)
    : EffectEditorWindow (mainComponent, trackIndex, "DELAY")
{
    showWithContent (new DelayContent (mainComponent, trackIndex, *this), 550, 320);
}

void DelayWindow::refreshFromModel() { refreshContent<DelayContent> (*this); }
