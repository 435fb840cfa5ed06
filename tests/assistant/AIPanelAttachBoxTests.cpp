// The attach box takes several files at once: chosen in its list with Ctrl and Shift held, or
// named in quotes in its name field, which stays editable. Real X clicks and keys on the box the
// panel's attach button opens, with the program's look, in English and Japanese.
#include "AssistantPanelFixture.h"
#include "app/JapaneseLookAndFeel.h"
#include "assistant/PromptAttachments.h"
#include "main/MainComponent.h"
#include "support/ScopedLanguage.h"
#include "support/SongBuilders.h"
#include "support/ui/X11Desktop.h"

using AIPanelTestSupport::highlightRow;
using AIPanelTestSupport::menuOpen;
using AIPanelTestSupport::panelChild;

namespace
{
    /** The attach box on the screen, once it is mapped and holds the keys; null before. */
    juce::FileChooserDialogBox* openAttachBox()
    {
        for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
            if (auto* box = dynamic_cast<juce::FileChooserDialogBox*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                if (box->isShowing() && box->getPeer() != nullptr && box->getPeer()->isFocused() && X11Desktop::isMapped (*box))
                    return box;
        return nullptr;
    }

    /** The first component of that type inside `parent`, searched depth first. */
    template <typename Type>
    Type* inside (juce::Component& parent, std::function<bool (Type&)> matches = nullptr)
    {
        for (auto* child : parent.getChildren())
        {
            if (auto* found = dynamic_cast<Type*> (child); found != nullptr && (matches == nullptr || matches (*found)))
                return found;
            if (auto* deeper = inside<Type> (*child, matches))
                return deeper;
        }
        return nullptr;
    }

    /** The list's row that shows `name`, or -1. */
    int rowOf (juce::ListBox& list, const juce::String& name)
    {
        auto* model = list.getModel();
        for (int row = 0; model != nullptr && row < model->getNumRows(); ++row)
            if (model->getNameForRow (row) == name)
                return row;
        return -1;
    }

    /** The names the box's list shows and its folder, for a failure's message. */
    juce::String rowsOf (juce::Component* box)
    {
        auto* list = box != nullptr ? inside<juce::ListBox> (*box) : nullptr;
        if (list == nullptr || list->getModel() == nullptr)
            return " (no list)";
        juce::String text (" (rows:");
        for (int row = 0; row < list->getModel()->getNumRows(); ++row)
            text << " " << list->getModel()->getNameForRow (row);
        if (auto* browser = inside<juce::FileBrowserComponent> (*box))
            text << "; folder " << browser->getRoot().getFullPathName();
        return text + ")";
    }

    /** A file of `size` bytes of the letter x. */
    juce::File fileOfSize (const juce::File& folder, const juce::String& name, size_t size)
    {
        const auto file = folder.getChildFile (name);
        file.replaceWithText (juce::String::repeatedString ("x", (int) size));
        return file;
    }

    /** What a request carries of files read together, or each read alone and the results put
        one after the other: the attachments, then what it says of those left out. */
    juce::String collected (const std::vector<juce::File>& files, bool eachAlone)
    {
        juce::String attachments, warnings;
        const auto read = [&] (const std::vector<juce::File>& some)
        {
            const auto result = PromptAttachments::collect (some, false);
            for (const auto& attachment : result.attachments)
                attachments << attachment.name << " " << attachment.mimeType << " " << attachment.text.length() << " "
                            << (int) attachment.data.getSize() << "\n";
            for (const auto& warning : result.warnings)
                warnings << warning << "\n";
        };
        if (eachAlone)
            for (const auto& file : files)
                read ({ file });
        else
            read (files);
        return attachments + warnings;
    }

    /** The program's look-and-feel as the default for the length of a test, as start-up installs it. */
    struct ScopedAttachBoxLook
    {
        ScopedAttachBoxLook() { juce::LookAndFeel::setDefaultLookAndFeel (&look); }
        ~ScopedAttachBoxLook() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }
        JapaneseLookAndFeel look;
    };
}

class AIPanelAttachBoxTest : public AssistantPanelTest
{
protected:
    /** Opens the attach box by a click on the attach button and waits until it lists `name`. */
    juce::FileChooserDialogBox* openBoxListing (AIPanelComponent& panel, const juce::String& name)
    {
        EXPECT_TRUE (X11Desktop::click (panelChild<juce::Component> (panel, "attachButton"),
                                        panelChild<juce::Component> (panel, "attachButton").getLocalBounds().getCentre()));
        juce::FileChooserDialogBox* box = nullptr;
        EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&]
        {
            box = openAttachBox();
            auto* list = box != nullptr ? inside<juce::ListBox> (*box) : nullptr;
            return list != nullptr && rowOf (*list, name) >= 0;
        }, 30000)) << "the attach box opened and listed " << name << rowsOf (box);
        return box;
    }

    /** Clicks the list's row of `name` through the X server with `held` down. */
    static void clickRow (juce::ListBox& list, const juce::String& name, juce::ModifierKeys held = {})
    {
        const auto row = rowOf (list, name);
        ASSERT_GE (row, 0) << name;
        list.scrollToEnsureRowIsOnscreen (row);
        auto* rowComponent = list.getComponentForRowNumber (row);
        ASSERT_NE (rowComponent, nullptr) << name;
        ASSERT_TRUE (X11Desktop::click (*rowComponent, rowComponent->getLocalBounds().getCentre(), held));
    }
};

TEST_F (AIPanelAttachBoxTest, SeveralFilesChosenInTheListOrNamedInTheFieldAreAttachedEachAsAlone)
{
    if (! UiTestSupport::HeadlessMain::windowsAvailable())
        GTEST_SKIP() << "needs an X display";
    if (juce::FileChooser::isPlatformDialogAvailable())
        GTEST_SKIP() << "the desktop's own chooser answers here";

    const ScopedAttachBoxLook look;
    for (const bool japanese : { false, true })
    {
        SCOPED_TRACE (japanese ? "Japanese" : "English");
        const ScopedLanguage language (japanese);
        auto& panel = start ({}, true);

        // In the home folder of this window, where the box opens: a text, a MIDI file, a text
        // past the limit of one file (left out with its own warning) and a file no click chooses.
        const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
        const auto notes = fileOfSize (home, "attach-a-notes.txt", 200);
        const auto beat = home.getChildFile ("attach-b-beat.mid");
        SongBuilders::writeMidiFile (beat, 120.0, 4, 4);
        const auto large = fileOfSize (home, "attach-c-large.txt", (size_t) PromptAttachments::kTextLimit + 10);
        fileOfSize (home, "attach-d-other.txt", 10);
        UiTestSupport::openSong (main(), SongBuilders::emptySong());
        const auto songBefore = juce::JSON::toString (main().getProject().toVar());

        // Click, Shift-click and Ctrl-click in the list: a, b and c, then b taken out again.
        auto* box = openBoxListing (panel, large.getFileName());
        ASSERT_NE (box, nullptr);
        auto& list = *inside<juce::ListBox> (*box);
        auto& field = *inside<juce::TextEditor> (*box, [] (juce::TextEditor& editor) { return ! editor.isMultiLine(); });
        auto& open = *inside<juce::TextButton> (*box, [] (juce::TextButton& button) { return button.getButtonText() == TRANS ("Open"); });
        EXPECT_FALSE (field.isReadOnly());
        clickRow (list, notes.getFileName());
        EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&] { return field.getText() == notes.getFileName(); }, 10000)) << field.getText();
        clickRow (list, large.getFileName(), juce::ModifierKeys::shiftModifier);
        const auto three = "\"attach-a-notes.txt\" \"attach-b-beat.mid\" \"attach-c-large.txt\"";
        EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&] { return field.getText() == three; }, 10000)) << field.getText();
        clickRow (list, beat.getFileName(), juce::ModifierKeys::ctrlModifier);
        const auto two = "\"attach-a-notes.txt\" \"attach-c-large.txt\"";
        EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&] { return field.getText() == two; }, 10000)) << field.getText();
        EXPECT_TRUE (open.isEnabled());

        // The field is edited by keys: a name that is no file there disables Open until it is
        // taken out again; the beat typed back in at the end comes last.
        ASSERT_TRUE (X11Desktop::click (field, { field.getWidth() - 4, field.getHeight() / 2 }));
        ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return field.hasKeyboardFocus (false); }, 20000)) << "the click reached the field";
        ASSERT_TRUE (X11Desktop::pressKey (juce::KeyPress (juce::KeyPress::endKey)));
        ASSERT_TRUE (X11Desktop::typeText (" \"missing.txt\""));
        // The field tells its listeners of a change by a message after the text is in: every
        // shorter text here ends in an open quote, which leaves the names before it and Open on.
        EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&] { return field.getText() == juce::String (two) + " \"missing.txt\"" && ! open.isEnabled(); }, 10000))
            << field.getText() << ": Open with a name that is no file";
        for (int i = 0; i < juce::String (" \"missing.txt\"").length(); ++i)
            ASSERT_TRUE (X11Desktop::pressKey (juce::KeyPress (juce::KeyPress::backspaceKey)));
        ASSERT_TRUE (X11Desktop::typeText (" \"attach-b-beat.mid\""));
        const auto edited = juce::String (two) + " \"attach-b-beat.mid\"";
        EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&] { return field.getText() == edited && open.isEnabled(); }, 10000))
            << field.getText();

        // Open (a real click, which takes the focus from the field) attaches what the field says,
        // in its order, each file as it is read when attached alone.
        ASSERT_TRUE (X11Desktop::click (open, open.getLocalBounds().getCentre()));
        EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&] { return panel.getPendingAttachments().size() == 3; }, 10000));
        const std::vector<juce::File> expected { notes, large, beat };
        EXPECT_EQ (panel.getPendingAttachments(), expected);
        EXPECT_EQ (collected (panel.getPendingAttachments(), false), collected (expected, true)) << "each file as alone";
        EXPECT_TRUE (collected ({ large }, false).contains (large.getFileName() + (japanese ? juce::String::fromUTF8 (u8" は大きすぎる") : " is too large")))
            << "the large file has its own warning";
        EXPECT_TRUE (TestSupport::pumpMessagesUntil ([] { return openAttachBox() == nullptr; }, 10000)) << "the box closed";

        // Quoted names typed into a box opened afresh (the menu's first item now), and Return.
        EXPECT_TRUE (X11Desktop::click (panelChild<juce::Component> (panel, "attachButton"),
                                        panelChild<juce::Component> (panel, "attachButton").getLocalBounds().getCentre()));
        ASSERT_TRUE (TestSupport::pumpMessagesUntil (menuOpen, 20000)) << "the attach menu opened";
        ASSERT_TRUE (highlightRow (japanese ? juce::String::fromUTF8 (u8"ファイルを添付...") : juce::String ("Attach files...")));
        ASSERT_TRUE (UiInput::pressOnKeyboard (panel, juce::KeyPress (juce::KeyPress::returnKey)));
        EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&] { return (box = openAttachBox()) != nullptr; }, 30000));
        ASSERT_TRUE (X11Desktop::typeText ("\"attach-d-other.txt\" \"attach-a-notes.txt\"\n"));
        EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&] { return panel.getPendingAttachments().size() == 5; }, 10000))
            << panel.getPendingAttachments().size();
        EXPECT_EQ (panel.getPendingAttachments()[3], home.getChildFile ("attach-d-other.txt"));
        EXPECT_EQ (panel.getPendingAttachments()[4], notes);

        EXPECT_EQ (juce::JSON::toString (main().getProject().toVar()), songBefore) << "the song is as it was";
        hub.reset();
    }
}
