#pragma once

#include "main/EditorWindow.h"
#include "mixing/EffectEditorTarget.h"

class MainComponent;

/** The frame the four built-in effect editors share: a desktop window with its own title bar, a
    close button that only hides it, resizable by its border and centred at its kind's size. It
    edits the effect of one track, bound to that track's id when it opens, or of the master bus
    (track index -1); a track's editor is titled with the effect and the track ("EQ — Bass"). The
    keys its controls leave unused run the window commands, and Escape hides it. */
class EffectEditorWindow : public EditorWindow
{
public:
    /** Reloads the editor's controls from the song. */
    virtual void refreshFromModel() = 0;

    /** The index the edited track has now; -1 for the master bus or a track that is gone. */
    int getTrackIndex() const { return target.trackIndex(); }
    const EffectEditorTarget& getTarget() const noexcept { return target; }
    /** Sets a track editor's title from the track's name now (a track that is gone keeps the last
        one; the master's editors keep the title they were opened with). */
    void updateTitle();

    void closeButtonPressed() override { setVisible (false); }

protected:
    EffectEditorWindow (MainComponent& owner, int trackIndex, const juce::String& title);

    /** Hands the content over, centres the window at `width` × `height` (0 × 0: the size that
        fits the content) and shows it. */
    void showWithContent (juce::Component* content, int width, int height);

    MainComponent& owner;
    const EffectEditorTarget target;

private:
    const juce::String kind;
};

/** The three-band equaliser of a track or of the master bus. */
class EQWindow : public EffectEditorWindow
{
public:
    class EQContent;

    EQWindow (MainComponent& owner, int trackIndex);
    void refreshFromModel() override;
};

/** The compressor of a track or of the master bus. */
class CompWindow : public EffectEditorWindow
{
public:
    class CompContent;

    CompWindow (MainComponent& owner, int trackIndex);
    void refreshFromModel() override;
};

/** The reverb of a track. */
class ReverbWindow : public EffectEditorWindow
{
public:
    class ReverbContent;

    ReverbWindow (MainComponent& owner, int trackIndex);
    void refreshFromModel() override;
};

/** The delay of a track. */
class DelayWindow : public EffectEditorWindow
{
public:
    class DelayContent;

    DelayWindow (MainComponent& owner, int trackIndex);
    void refreshFromModel() override;
};
