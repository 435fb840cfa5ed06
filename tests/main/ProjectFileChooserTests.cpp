#include "main/ProjectFileChooser.h"
#include "support/ScopedLanguage.h"
#include "support/TestSupport.h"
#include "support/ui/HeadlessMain.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
    /** The open file chooser box, or null. */
    juce::FileChooserDialogBox* findChooserBox()
    {
        for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
            if (auto* box = dynamic_cast<juce::FileChooserDialogBox*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                return box;
        return nullptr;
    }

    /** The texts of the box's buttons. */
    juce::StringArray buttonTexts (juce::Component& box)
    {
        juce::StringArray texts;
        std::function<void (juce::Component&)> collect = [&] (juce::Component& component)
        {
            if (auto* button = dynamic_cast<juce::TextButton*> (&component))
                texts.add (button->getButtonText());
            for (auto* child : component.getChildren())
                collect (*child);
        };
        collect (box);
        return texts;
    }

    /** Runs `whileOpen` once the chooser box is open and the focus settled (the box waits for its
        answer in a loop of its own), from a timer; gives up after a few seconds. */
    void whenTheBoxIsOpen (std::function<void (juce::FileChooserDialogBox&)> whileOpen, int triesLeft = 100)
    {
        juce::Timer::callAfterDelay (50, [whileOpen, triesLeft]
        {
            auto* box = findChooserBox();
            if (box == nullptr || dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent()) == nullptr)
            {
                if (triesLeft > 0)
                    whenTheBoxIsOpen (whileOpen, triesLeft - 1);
                else if (box != nullptr)
                    box->exitModalState (0);
                return;
            }
            whileOpen (*box);
        });
    }
}

// The song's save box opens ready for a name: its name field holds the keys with the name (not
// its extension) selected, so typing replaces it; its buttons read in the interface's language.
TEST (ProjectFileChooser, TheSaveBoxTakesANameAtOnceInTheInterfacesLanguage)
{
    if (! UiTestSupport::HeadlessMain::windowsAvailable())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";
    if (juce::FileChooser::isPlatformDialogAvailable())
        GTEST_SKIP() << "the desktop's own chooser answers here";

    const auto folder = TestSupport::freshFolder ("save-box");
    struct Case
    {
        bool japanese;
        const char* saveButton;
        const char* newFolderButton;
    };
    for (const auto& c : { Case { false, "Save", "New Folder" }, Case { true, "保存", "新しいフォルダー" } })
    {
        SCOPED_TRACE (c.japanese ? "Japanese" : "English");
        const ScopedLanguage language (c.japanese);
        juce::String selected;
        juce::StringArray buttons;
        whenTheBoxIsOpen ([&selected, &buttons] (juce::FileChooserDialogBox& box)
        {
            auto* field = dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent());
            selected = field->getHighlightedText();
            buttons = buttonTexts (box);
            // Typed as the user does: into whatever holds the focus.
            for (const auto character : juce::String ("Night Drive"))
                box.getPeer()->handleKeyPress (juce::KeyPress (character, {}, character));
            box.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
        });
        const auto chosen = ProjectFileChooser::chooseWithSystemDialog ({ true, "Save Project", folder.getChildFile ("My Song.tesk") });

        EXPECT_EQ (selected, "My Song") << "the name is selected, its extension not";
        EXPECT_TRUE (buttons.contains (juce::String::fromUTF8 (c.saveButton))) << buttons.joinIntoString (", ");
        EXPECT_TRUE (buttons.contains (juce::String::fromUTF8 (c.newFolderButton))) << buttons.joinIntoString (", ");
        EXPECT_EQ (chosen.getFileName(), "Night Drive.tesk") << "typing replaced the name";
    }
}
