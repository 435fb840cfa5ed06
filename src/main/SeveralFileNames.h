#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The name field of a file box that opens several files at once. Files chosen in the box's list
    (clicks with Ctrl or Shift held add to the choice) stand in the field each in quotes
    ("a.mid" "notes.txt"), and the field stays editable: names can be typed, changed or taken out.
    A lone name needs no quotes. The box's Open button is enabled while every name in the field is
    a file of the box's folder (or a whole path to one), and Return in the field opens the files
    named in quotes. Made after the browser and before the box that holds it, so that it hears the
    browser's changes after the box does. Message thread only. */
class SeveralFileNames : private juce::FileBrowserListener
{
public:
    SeveralFileNames (juce::FileBrowserComponent& browser, juce::TextEditor& nameField);
    ~SeveralFileNames() override;

    /** The box that holds the browser, once it exists: its Open button follows the field. */
    void watchOpenButtonOf (juce::Component& box);

    /** The files the field names, in its order: each one that is a file there. */
    juce::Array<juce::File> chosen() const;

    /** The field's text for these names: a lone name as it is, several each in quotes. */
    static juce::String textFor (const juce::StringArray& names);
    /** The names a field's text holds: those in quotes, else the whole text (trimmed) as one name. */
    static juce::StringArray namesIn (const juce::String& text);

private:
    void selectionChanged() override;
    void fileClicked (const juce::File&, const juce::MouseEvent&) override {}
    void fileDoubleClicked (const juce::File&) override;
    void browserRootChanged (const juce::File&) override {}

    /** The files chosen in the list, as the browser writes them into the field ("a, b"). */
    juce::StringArray namesChosenInTheList() const;
    void updateOpenButton();

    juce::FileBrowserComponent& browser;
    juce::TextEditor& field;
    juce::DirectoryContentsDisplayComponent* list = nullptr;
    juce::Component::SafePointer<juce::Button> openButton;

    JUCE_DECLARE_NON_COPYABLE (SeveralFileNames)
};
