#pragma once

#include "main/KeyboardFocusKeeper.h"
#include "main/SeveralFileNames.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** The program's own file box, for where the desktop has no chooser of its own (save, open,
    import, export and attachments: see FileBox). Its name field holds the keys whenever the box's
    window does: when the box opens, and when a window manager activates the window after mapping
    it (the framework would give the keys to the window itself, where typing goes nowhere), and a
    key reaching the box with the focus nowhere inside goes to the field. The name without its
    extension is selected, so typing replaces it. Escape is Cancel, in the field as elsewhere in
    the box. A whole path typed to a file and Return answer the box with that file (the framework's
    field would only go to its folder). Message thread only. */
class FileChooserBox : private juce::ComponentListener
{
public:
    /** `patterns` such as "*.mid;*.midi"; `saving` asks for a file to write (with a warning before
        one is replaced), else for one to open; `several` lets several files be opened at once
        (see SeveralFileNames). */
    FileChooserBox (const juce::String& title, const juce::File& initialFile, const juce::String& patterns,
                    const juce::String& patternsDescription, bool saving, bool several = false);
    ~FileChooserBox() override;

    /** The framework's browser flags of a box for a file to save or open, or several to open. */
    static int browserFlags (bool saving, bool several);

    /** Shows the box and waits for its answer: the file chosen, or none when cancelled. */
    juce::File runModally();
    /** Shows the box and calls `onChosen` with its answer once given (none when cancelled); no
        answer comes once this object is gone. */
    void launch (std::function<void (const juce::File&)> onChosen);
    /** The same for a box made for several files: the files chosen, or none when cancelled. */
    void launchForSeveral (std::function<void (const juce::Array<juce::File>&)> onChosen);

private:
    /** Shows the box and calls `onAnswer` with whether a file was chosen (not with the box gone). */
    void show (std::function<void (bool)> onAnswer);
    /** Called when the window is mapped: asks the window manager to activate it once. */
    void componentBroughtToFront (juce::Component&) override;

    juce::WildcardFileFilter filter;
    juce::FileBrowserComponent browser;
    std::unique_ptr<SeveralFileNames> severalNames;   // between the two: see SeveralFileNames
    juce::FileChooserDialogBox box;
    /** Hands the keys to the name field when they reach the box with the focus nowhere inside. */
    std::unique_ptr<KeyboardFocusKeeper> nameFieldKeeper;
    bool activationAsked = false;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    JUCE_DECLARE_NON_COPYABLE (FileChooserBox)
};
