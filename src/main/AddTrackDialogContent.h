#pragma once

#include "model/InstrumentTemplateManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class MainComponent;

/** The "Choose Instrument" dialog through which a track is added: a card for a plug-in
    instrument, a card for the built-in synthesiser, the saved instrument templates (as they were
    when it opened), template management and Cancel. Every way that adds a track closes it with
    result 1; Cancel and template management close it with 0. Its children carry component ids:
    "pluginCard", "builtInCard", "templates", "manage", "cancel". Message thread only. */
class AddTrackDialogContent : public juce::Component,
                              private juce::ListBoxModel
{
public:
    static constexpr int kWidth = 620;
    static constexpr int kRowHeight = 52;

    explicit AddTrackDialogContent (MainComponent& owner);
    ~AddTrackDialogContent() override;

    /** 368 without templates; with them 404 and room for up to three rows. */
    static int heightFor (int templateCount);

    /** Adds "Instrument n" (plug-in card, then the plug-in chooser opens for it) or "Synth n" with
        n one past the active tab's track count, selects it and closes. */
    void addTrackAndClose (bool pluginCard);
    /** Adds a track named after the template (or "Track n") playing the template's instrument, in
        one undo step, and closes; a row outside the list does nothing. */
    void addTrackFromTemplate (int row);

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    class CardLookAndFeel;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
    void returnKeyPressed (int row) override;

    /** Runs an add action; a failure shows "Track Add Error" with `failure` (+ the reason) and
        leaves the dialog open. */
    void runGuarded (const std::function<void()>& action, const char* failureEn, const char* failureJa,
                     const char* unexpectedEn, const char* unexpectedJa);

    juce::Component::SafePointer<MainComponent> owner;
    std::unique_ptr<CardLookAndFeel> look;
    juce::Label title, subtitle;
    juce::TextButton pluginCard, builtInCard, cancelButton;
    juce::Label templatesHeading;
    juce::ListBox templateList;
    juce::TextButton manageButton;
    const std::vector<InstrumentTemplate> templates;
    const bool hasTemplates;

    JUCE_DECLARE_NON_COPYABLE (AddTrackDialogContent)
};
