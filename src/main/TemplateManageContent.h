#pragma once

#include "main/DialogLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

class InstrumentTemplateManager;
class MainComponent;

/** The "Template Management" window: lists the main component's instrument templates in stored
    order and adds, edits and deletes them; every change is saved at once. The add and edit form is an alert window
    ("Add Template" / "Edit Template") with the fields "name", "category", "pluginId",
    "pluginFormat", "programName" and "programIndex". Children carry component ids: "info", "list",
    "add", "edit", "delete", "close". Message thread only. */
class TemplateManageContent : public juce::Component,
                              private juce::ListBoxModel
{
public:
    static constexpr int kWidth = 720;
    static constexpr int kHeight = 540;
    static constexpr int kRowHeight = 56;

    explicit TemplateManageContent (MainComponent& owner);
    ~TemplateManageContent() override;

    /** Opens the form for template `index`, or for a new template when the index is not valid. */
    void showAddEditForm (int index);
    /** Asks whether to delete the selected template, and deletes it on "Delete". */
    void deleteSelected();
    /** Brings the count, the list and the edit and delete buttons up to date. */
    void updateInfo();

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void selectedRowsChanged (int lastRowSelected) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;

    /** The owner's template library; null once the owner has gone. */
    InstrumentTemplateManager* library() const;
    bool isTemplateIndex (int index) const;
    /** Reads the confirmed form into a template; an empty name changes nothing. */
    void applyForm (juce::AlertWindow& form, int index);

    juce::Component::SafePointer<MainComponent> owner;
    DialogLookAndFeel look { DialogLookAndFeel::Background::gradient, DialogLookAndFeel::FontScale::small };
    juce::Label titleLabel, infoLabel;
    juce::ListBox list;
    juce::TextButton addButton, editButton, deleteButton, closeButton;

    JUCE_DECLARE_NON_COPYABLE (TemplateManageContent)
};
