/*
 * Puts one file question to the user by one of two routes, picked at each launch by whether the
 * platform has its own dialog. Both routes return at once and answer through the callback, so the
 * chooser in use is kept as a member until then.
 */
#include "main/FileBox.h"

// An empty pattern becomes "*" here, so both routes receive a usable filter.
FileBox::FileBox (const juce::String& boxTitle, const juce::File& initial, const juce::String& filePatterns, bool save)
    : title (boxTitle), patterns (filePatterns.isEmpty() ? juce::String ("*") : filePatterns), initialFile (initial), saving (save)
{
}

FileBox::~FileBox() = default;

void FileBox::launch (std::function<void (const juce::File&)> onChosen)
{
    if (! juce::FileChooser::isPlatformDialogAvailable())
    {
        box = std::make_unique<FileChooserBox> (title, initialFile, patterns, juce::String(), saving);
        box->launch (std::move (onChosen));
        return;
    }
    // The chooser's answer is reduced to a single file; after a cancel, getResult gives an empty
    // juce::File.
    launchDesktopChooser (FileChooserBox::browserFlags (saving, false),
                          [onChosen = std::move (onChosen)] (const juce::FileChooser& chooser) { onChosen (chooser.getResult()); });
}

// Asks for files to open whatever `saving` was at construction: both routes pass false for it.
void FileBox::launchForSeveral (std::function<void (const juce::Array<juce::File>&)> onChosen)
{
    if (! juce::FileChooser::isPlatformDialogAvailable())
    {
        box = std::make_unique<FileChooserBox> (title, initialFile, patterns, juce::String(), false, true);
        box->launchForSeveral (std::move (onChosen));
        return;
    }
    launchDesktopChooser (FileChooserBox::browserFlags (false, true),
                          [onChosen = std::move (onChosen)] (const juce::FileChooser& chooser) { onChosen (chooser.getResults()); });
}

void FileBox::launchDesktopChooser (int browserFlags, std::function<void (const juce::FileChooser&)> onAnswer)
{
    // The member keeps the chooser alive after launchAsync returns; a local one would be destroyed
    // before the user could answer. A second launch replaces the earlier chooser.
    desktopChooser = std::make_unique<juce::FileChooser> (title, initialFile, patterns, true);
    desktopChooser->launchAsync (browserFlags, std::move (onAnswer));
}
