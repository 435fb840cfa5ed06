#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MainComponent;

/** The frame the four built-in effect editors share: a desktop window with its own title bar, a
    close button that only hides it, resizable by its border and centred at its kind's size. It
    edits the effect of one track, fixed when it opens; track index -1 is the master bus. */
class EffectEditorWindow : public juce::DocumentWindow
{
public:
    /** Reloads the editor's controls from the song. */
    virtual void refreshFromModel() {}

    int getTrackIndex() const noexcept { return trackIndex; }

    void closeButtonPressed() override { setVisible (false); }

protected:
    EffectEditorWindow (MainComponent& owner, int trackIndex, const juce::String& title, int width, int height);

    MainComponent& owner;
    const int trackIndex;
};

/** The three-band equaliser of a track or of the master bus. */
class EQWindow : public EffectEditorWindow
{
public:
    EQWindow (MainComponent& owner, int trackIndex);
};

/** The compressor of a track or of the master bus. */
class CompWindow : public EffectEditorWindow
{
public:
    CompWindow (MainComponent& owner, int trackIndex);
};

/** The reverb of a track. */
class ReverbWindow : public EffectEditorWindow
{
public:
    ReverbWindow (MainComponent& owner, int trackIndex);
};

/** The delay of a track. */
class DelayWindow : public EffectEditorWindow
{
public:
    DelayWindow (MainComponent& owner, int trackIndex);
};
