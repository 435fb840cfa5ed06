#pragma once

#include "main/FileChooserBox.h"

#include <functional>
#include <memory>

/** One file question of the program, answered asynchronously: in the desktop's own chooser where
    there is one (it keeps its own keys and texts), else in the program's FileChooserBox, whose name
    field takes typing as soon as it opens. The import, export and attachment boxes open through
    this; the project's boxes, which wait for their answer, through ProjectFileChooser. Message
    thread only. */
class FileBox
{
public:
    /** `patterns` such as "*.mid;*.midi" (empty: every file); `saving` asks for a file to write,
        with a warning before one is replaced, else for one to open. */
    FileBox (const juce::String& title, const juce::File& initialFile, const juce::String& patterns, bool saving);
    ~FileBox();

    /** Shows the question; `onChosen` gets the file chosen, or none when cancelled. No answer
        comes once this object is gone. */
    void launch (std::function<void (const juce::File&)> onChosen);
    /** Shows a question for files to open, several at once (chosen with Ctrl or Shift held, or
        named in quotes in the program's own box); `onChosen` gets them, or none when cancelled. */
    void launchForSeveral (std::function<void (const juce::Array<juce::File>&)> onChosen);

private:
    /** Shows the desktop's own chooser with the browser's `browserFlags`. */
    void launchDesktopChooser (int browserFlags, std::function<void (const juce::FileChooser&)> onAnswer);

    const juce::String title, patterns;
    const juce::File initialFile;
    const bool saving;
    std::unique_ptr<juce::FileChooser> desktopChooser;
    std::unique_ptr<FileChooserBox> box;

    JUCE_DECLARE_NON_COPYABLE (FileBox)
};
