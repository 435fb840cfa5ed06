#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class MainComponent;

/** The rows of the Tracks section's list: the project's tabs as cards, each with an open and a
    play action. Not built yet: it lists no rows. Message thread only. */
class TrackTabListModel : public juce::ListBoxModel
{
public:
    TrackTabListModel (MainComponent& owner, std::function<void (int)> openRow, std::function<void (int)> playRow);

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool rowIsSelected) override;

private:
    [[maybe_unused]] MainComponent& mainComponent;
    std::function<void (int)> onOpen, onPlay;

    JUCE_DECLARE_NON_COPYABLE (TrackTabListModel)
};
