#include "app/JapaneseLookAndFeel.h"
#include "main/ProjectFileChooser.h"
#include "support/ScopedLanguage.h"
#include "support/TestSupport.h"
#include "support/ui/HeadlessMain.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace
{
    /** The file chooser box on the screen, or null. */
    juce::FileChooserDialogBox* findChooserBox()
    {
        for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
            if (auto* box = dynamic_cast<juce::FileChooserDialogBox*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                if (box->isShowing())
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

    /** True once the box's window holds the keys (a window manager activates the box a moment
        after it is mapped). */
    bool holdsTheKeys (juce::FileChooserDialogBox& box)
    {
        return box.getPeer() != nullptr && box.getPeer()->isFocused();
    }

    /** Runs `whileOpen` once the chooser box is open and holds the keys (the save box waits for
        its answer in a loop of its own), from a timer; after 30 s it runs it anyway, so that the
        typing shows where the keys went, and then closes the box. */
    void whenTheBoxIsOpen (std::function<void (juce::FileChooserDialogBox&)> whileOpen, int triesLeft = 600)
    {
        juce::Timer::callAfterDelay (50, [whileOpen, triesLeft]
        {
            auto* box = findChooserBox();
            if (box == nullptr || (! holdsTheKeys (*box) && triesLeft > 0))
            {
                if (triesLeft > 0)
                    whenTheBoxIsOpen (whileOpen, triesLeft - 1);
                return;
            }
            whileOpen (*box);
            if (triesLeft == 0)
                box->exitModalState (0);
        });
    }

    /** Types `text` and Return as the user does: through the box's window, to whatever holds the focus. */
    void typeIntoBox (juce::FileChooserDialogBox& box, const juce::String& text)
    {
        for (const auto character : text)
            box.getPeer()->handleKeyPress (juce::KeyPress (character, {}, character));
        box.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    }

    /** The label in front of the box's name field. */
    juce::Label* nameLabelOf (juce::FileChooserDialogBox& box)
    {
        std::function<juce::Label* (juce::Component&)> find = [&] (juce::Component& component) -> juce::Label*
        {
            if (auto* label = dynamic_cast<juce::Label*> (&component))
                if (dynamic_cast<juce::TextEditor*> (label->getAttachedComponent()) != nullptr)
                    return label;
            for (auto* child : component.getChildren())
                if (auto* label = find (*child))
                    return label;
            return nullptr;
        };
        return find (box);
    }

    /** True when the label is as wide as its whole text in its font and inside its parent. */
    bool showsItsWholeText (juce::Label& label)
    {
        const auto font = label.getLookAndFeel().getLabelFont (label);
        return label.getX() >= 0 && (float) label.getWidth() >= font.getStringWidthFloat (label.getText());
    }

    /** The program's look-and-feel as the default for the length of a test, as start-up installs it. */
    struct ScopedProgramLook
    {
        ScopedProgramLook() { juce::LookAndFeel::setDefaultLookAndFeel (&look); }
        ~ScopedProgramLook() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }
        JapaneseLookAndFeel look;
    };
}

// The song's save box opens ready for a name: its name field holds the keys with the name (not
// its extension) selected, so typing replaces it, also under a window manager that activates the
// box after it is mapped; its buttons and the name field's label read whole in the interface's
// language.
TEST (ProjectFileChooser, TheSaveBoxTakesANameAtOnceInTheInterfacesLanguage)
{
    if (! UiTestSupport::HeadlessMain::windowsAvailable())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";
    if (juce::FileChooser::isPlatformDialogAvailable())
        GTEST_SKIP() << "the desktop's own chooser answers here";

    const ScopedProgramLook look;
    const auto folder = TestSupport::freshFolder ("save-box");
    struct Case
    {
        bool japanese;
        const char* saveButton;
        const char* newFolderButton;
        const char* nameLabel;
    };
    for (const auto& c : { Case { false, "Save", "New Folder", "file:" }, Case { true, "保存", "新しいフォルダー", "ファイル:" } })
    {
        SCOPED_TRACE (c.japanese ? "Japanese" : "English");
        const ScopedLanguage language (c.japanese);
        juce::String selected, label;
        juce::StringArray buttons;
        bool labelWhole = false;
        whenTheBoxIsOpen ([&] (juce::FileChooserDialogBox& box)
        {
            buttons = buttonTexts (box);
            if (auto* nameLabel = nameLabelOf (box))
            {
                selected = dynamic_cast<juce::TextEditor*> (nameLabel->getAttachedComponent())->getHighlightedText();
                label = nameLabel->getText();
                labelWhole = showsItsWholeText (*nameLabel);
            }
            typeIntoBox (box, "Night Drive");
        });
        const auto chosen = ProjectFileChooser::chooseWithSystemDialog ({ true, "Save Project", folder.getChildFile ("My Song.tesk") });

        EXPECT_EQ (selected, "My Song") << "the name is selected, its extension not";
        EXPECT_TRUE (buttons.contains (juce::String::fromUTF8 (c.saveButton))) << buttons.joinIntoString (", ");
        EXPECT_TRUE (buttons.contains (juce::String::fromUTF8 (c.newFolderButton))) << buttons.joinIntoString (", ");
        EXPECT_EQ (label, juce::String::fromUTF8 (c.nameLabel));
        EXPECT_TRUE (labelWhole) << "the name field's label shows its whole text";
        EXPECT_EQ (chosen.getFileName(), "Night Drive.tesk") << "typing replaced the name";
    }
}

// The import boxes (MIDI, audio, video) open ready for a file name too: typed into the box as it
// opens, under a window manager or without one, the name picks the file, in either language.
TEST (ProjectFileChooser, TheImportBoxTakesAFileNameAtOnce)
{
    if (! UiTestSupport::HeadlessMain::windowsAvailable())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";
    if (juce::FileChooser::isPlatformDialogAvailable())
        GTEST_SKIP() << "the desktop's own chooser answers here";

    const ScopedProgramLook look;
    const auto folder = TestSupport::freshFolder ("import-box");
    ASSERT_TRUE (folder.getChildFile ("Night Drive.mid").replaceWithText ("picked by name"));
    ASSERT_TRUE (folder.getChildFile ("Other.mid").replaceWithText ("not this one"));
    for (const bool japanese : { false, true })
    {
        SCOPED_TRACE (japanese ? "Japanese" : "English");
        const ScopedLanguage language (japanese);
        UiTestSupport::HeadlessMain hub (UiTestSupport::HeadlessMain::inWindow());
        std::optional<juce::File> chosen;
        hub->chooseImportFile ({ "Import MIDI File", folder, "*.mid;*.midi" }, [&chosen] (const juce::File& file) { chosen = file; });

        juce::FileChooserDialogBox* box = nullptr;
        EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&box] { box = findChooserBox(); return box != nullptr && holdsTheKeys (*box); }, 30000))
            << "the box holds the keys";
        ASSERT_NE (box, nullptr) << "the import box opened";
        auto* label = nameLabelOf (*box);
        ASSERT_NE (label, nullptr);
        EXPECT_TRUE (showsItsWholeText (*label)) << label->getText();
        typeIntoBox (*box, "Night Drive.mid");
        ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&chosen] { return chosen.has_value(); }, 30000))
            << "Return answered the box";
        EXPECT_EQ (chosen->getFileName(), "Night Drive.mid") << "the typed name picked the file";
        EXPECT_EQ (findChooserBox(), nullptr) << "the box closed";
    }
}
