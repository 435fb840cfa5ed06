/*
 * Builds the windows around the effect editors and passes refresh requests on to their contents.
 * The shared base constructor sets up the frame, the key handling and the title; each derived
 * constructor then creates its content, which takes a reference to the finished frame, and hands
 * it over to be sized, centred and shown. A refresh updates the title first and the controls after
 * it.
 */
#include "mixing/EffectEditorWindows.h"

#include "app/foundation/WindowPlacement.h"
#include "mixing/CompEditor.h"
#include "mixing/EQEditor.h"
#include "mixing/ReverbDelayEditors.h"

#include "main/MainCommands.h"
#include "main/MainComponent.h"

EffectEditorWindow::EffectEditorWindow (MainComponent& mainComponent, int trackIndex, const juce::String& title)
    : EditorWindow (title, juce::Colour (0xff141416), juce::DocumentWindow::closeButton, true),
      owner (mainComponent),
      target (mainComponent, trackIndex),
      kind (title)
{
    onUnusedKey = MainCommands::editorWindowKeys (mainComponent);
    // The title needs both the target and the kind, so it is set here in the body, after the
    // initialisers have run.
    updateTitle();
    setUsingNativeTitleBar (false);
    setResizable (true, false);
    setDropShadowEnabled (true);
}

void EffectEditorWindow::updateTitle()
{
    // The title is built from the stored kind and not from the current window name, so repeated
    // calls replace the track name instead of appending to it.
    if (const auto index = target.trackIndex(); index >= 0)
        setName (kind + juce::String::fromUTF8 (" \u2014 ") + owner.getProject().tracks[(size_t) index].name);
}

void EffectEditorWindow::showWithContent (juce::Component* content, int width, int height)
{
    // The window takes ownership and deletes the content. It also takes on the content's size,
    // which the 0 × 0 case below keeps and only recentres.
    setContentOwned (content, true);
    if (width > 0 && height > 0)
        WindowPlacement::centreOver (*this, &owner, width, height);
    else
        WindowPlacement::recentreOver (*this, &owner);
    setVisible (true);
    toFront (true);
}

namespace
{
    // The window knows its content only as a plain component, so the cast finds the editor's own
    // type; with no content, or content of another type, only the title is refreshed.
    template <typename Content>
    void refreshContent (EffectEditorWindow& window)
    {
        window.updateTitle();
        if (auto* content = dynamic_cast<Content*> (window.getContentComponent()))
            content->refreshFromModel();
    }
}

//==============================================================================
EQWindow::EQWindow (MainComponent& mainComponent, int trackIndex) : EffectEditorWindow (mainComponent, trackIndex, "EQ")
{
    auto* content = new EQContent (mainComponent, trackIndex, *this);
    // The opening size of 720 × 546 lies within these limits and uses the minimum height, so the
    // user can make the window taller but not shorter.
    setResizeLimits (700, 546, 1100, 866);
    showWithContent (content, 720, 546);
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
    // Here the size is given explicitly, so it replaces the one the window first takes from its
    // content.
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
