#pragma once

#include "editors/PianoRollComponent.h"
#include "mixing/EffectsWorkspaceComponent.h"
#include "mixing/MixerWorkspaceComponent.h"

class MainComponent;

/** The editor panel under the centre area: a piano roll (page 0), the mixer (page 1) and the
    effects rack (page 2), one shown at a time. */
class LowerPanelComponent : public juce::Component
{
public:
    explicit LowerPanelComponent (MainComponent& owner);

    PianoRollComponent& getPianoRoll() noexcept               { return pianoRoll; }
    MixerWorkspaceComponent& getMixerPage() noexcept          { return mixerPage; }
    EffectsWorkspaceComponent& getEffectsPage() noexcept      { return effectsPage; }

    /** The page shown, 0..2. */
    int getSelectedTab() const noexcept                       { return selectedTab; }
    /** Shows page `tab` (clamped to 0..2) and hides the others. */
    void setSelectedTab (int tab);

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    [[maybe_unused]] MainComponent& owner;
    PianoRollComponent pianoRoll;
    MixerWorkspaceComponent mixerPage;
    EffectsWorkspaceComponent effectsPage;
    int selectedTab = 0;

    JUCE_DECLARE_NON_COPYABLE (LowerPanelComponent)
};
