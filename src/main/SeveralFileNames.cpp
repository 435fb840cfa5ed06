#include "main/SeveralFileNames.h"

SeveralFileNames::SeveralFileNames (juce::FileBrowserComponent& browserToWatch, juce::TextEditor& nameField)
    : browser (browserToWatch), field (nameField)
{
    for (auto* child : browser.getChildren())
        if (auto* found = dynamic_cast<juce::DirectoryContentsDisplayComponent*> (child))
            list = found;

    // The browser makes the field read-only when several files may be chosen; here it is the
    // place to edit them. Leaving the field keeps what it says (the browser would write the
    // list's choice over it), and Return opens quoted names as the Open button does.
    field.setReadOnly (false);
    field.onFocusLost = nullptr;
    field.onReturnKey = [this, browsersReturn = field.onReturnKey]
    {
        if (! field.getText().containsChar ('"'))
        {
            if (browsersReturn != nullptr)
                browsersReturn();
        }
        else if (openButton != nullptr && openButton->isEnabled())
        {
            openButton->triggerClick();
        }
    };
    browser.addListener (this);
}

SeveralFileNames::~SeveralFileNames()
{
    browser.removeListener (this);
}

void SeveralFileNames::watchOpenButtonOf (juce::Component& box)
{
    const auto verb = browser.getActionVerb();
    std::function<juce::Button* (juce::Component&)> find = [&] (juce::Component& parent) -> juce::Button*
    {
        for (auto* child : parent.getChildren())
        {
            if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == verb)
                return button;
            if (auto* inside = find (*child))
                return inside;
        }
        return nullptr;
    };
    openButton = find (box);
    updateOpenButton();
}

juce::Array<juce::File> SeveralFileNames::chosen() const
{
    juce::Array<juce::File> files;
    for (const auto& name : namesIn (field.getText()))
        if (const auto file = browser.getRoot().getChildFile (name); file.existsAsFile())
            files.add (file);
    return files;
}

juce::String SeveralFileNames::textFor (const juce::StringArray& names)
{
    if (names.size() == 1)
        return names[0];
    juce::StringArray quoted;
    for (const auto& name : names)
        quoted.add (name.quoted());
    return quoted.joinIntoString (" ");
}

juce::StringArray SeveralFileNames::namesIn (const juce::String& text)
{
    juce::StringArray names;
    if (! text.containsChar ('"'))
    {
        if (text.trim().isNotEmpty())
            names.add (text.trim());
        return names;
    }

    for (auto open = text.indexOfChar ('"'); open >= 0;)
    {
        const auto close = text.indexOfChar (open + 1, '"');
        if (close < 0)
            break;
        if (const auto name = text.substring (open + 1, close).trim(); name.isNotEmpty())
            names.add (name);
        open = text.indexOfChar (close + 1, '"');
    }
    return names;
}

juce::StringArray SeveralFileNames::namesChosenInTheList() const
{
    juce::StringArray names;
    if (list != nullptr)
        for (int i = 0; i < list->getNumSelectedFiles(); ++i)
            if (const auto file = list->getSelectedFile (i); file.existsAsFile())
                names.add (file.getRelativePathFrom (browser.getRoot()));
    return names;
}

void SeveralFileNames::selectionChanged()
{
    // The browser has written the list's choice joined by commas, which no name can be told
    // apart in: the field then says it in quotes. Typing leaves the field as typed.
    const auto names = namesChosenInTheList();
    if (names.size() > 1 && field.getText() == names.joinIntoString (", "))
        field.setText (textFor (names), false);
    updateOpenButton();
}

void SeveralFileNames::fileDoubleClicked (const juce::File&)
{
    // The box enabled Open by the field's whole text before it clicks it: the names decide.
    updateOpenButton();
}

void SeveralFileNames::updateOpenButton()
{
    if (openButton == nullptr)
        return;
    const auto names = namesIn (field.getText());
    openButton->setEnabled (! names.isEmpty() && chosen().size() == names.size());
}
