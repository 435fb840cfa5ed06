/*
 * Checks how files enter and leave the assistant panel's pending list: added directly, removed
 * through the attach menu, taken along by a sent prompt, or pasted with Ctrl+V. The tests act on a
 * real panel and read the outcome from its pending list, button label and transcript, while sent
 * prompts collect in `jobs` for inspection. The paste tests need a display and xclip, and their
 * order matters: a ClipboardOwner must hold the clipboard first, then press() sends the key and
 * waits for the background read, and only then is the result looked at.
 */
#include "AssistantPanelFixture.h"
#include "app/foundation/ChildProcessGroup.h"
#include "assistant/ConversationJob.h"
#include "support/ScopedLanguage.h"

#include <sys/stat.h>

using AIPanelTestSupport::panelChild;

namespace
{
    // UTF-8 bytes written as escapes. This is the whole label of the attach button when nothing is
    // pending; otherwise the number of files follows it directly.
    const juce::String kClip = juce::String::fromUTF8 ("\xf0\x9f\x93\x8e");
    const juce::KeyPress kPaste ('v', juce::ModifierKeys::commandModifier, 0);
    const juce::KeyPress kPasteShifted ('v', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0);

    // Creates the file, or overwrites one of the same name, and returns its handle so that a test
    // can build its input in one expression.
    juce::File textFile (const juce::File& folder, const juce::String& name, const juce::String& text)
    {
        const auto file = folder.getChildFile (name);
        file.replaceWithText (text);
        return file;
    }

    // Bare names in list order, so expectations depend on the order of the files but not on where
    // the test folder lies.
    juce::StringArray namesOf (const std::vector<juce::File>& files)
    {
        juce::StringArray names;
        for (const auto& file : files)
            names.add (file.getFileName());
        return names;
    }

    int attachmentModeOf (const juce::File& file)
    {
        // The mask keeps only the nine permission bits: a regular file's mode of 0100600 becomes
        // 0600. A failed stat gives -1, which no real mode can equal.
        struct stat info {};
        return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 ? (int) (info.st_mode & 0777) : -1;
    }

    /** True when an xclip program can be started. */
    bool xclipInstalled()
    {
        // The checks run in order: the exit code is read only after the program started and ended
        // within five seconds. A missing program therefore gives false and not an error.
        ChildProcessGroup probe;
        return probe.start ({ "xclip", "-version" }, ChildProcessGroup::Output::standardOutputAndError) && probe.waitForExit (5000)
            && probe.exitCode() == 0;
    }

    /** Another program owning the desktop clipboard: an xclip that offers `file`'s bytes as
        `target` until the object goes (it ends the xclip and its group). */
    class ClipboardOwner
    {
    public:
        ClipboardOwner (const juce::String& target, const juce::File& file)
        {
            // With -quiet xclip stays in the foreground instead of forking away, so it remains the
            // child that the destructor's killGroup() ends.
            started = xclip.start ({ "xclip", "-quiet", "-selection", "clipboard", "-t", target, "-i", file.getFullPathName() },
                                   ChildProcessGroup::Output::standardOutput);
            // Owned once another reader sees the target offered.
            owned = started && TestSupport::waitUntil ([&target] { return offeredTargets().contains (target); }, 5000);
        }
        ~ClipboardOwner() { xclip.killGroup(); }

        bool isOwning() const { return owned; }

    private:
        static juce::StringArray offeredTargets()
        {
            // Bounded: while this program still owns the clipboard, nobody answers xclip here.
            ChildProcessGroup reader;
            // Output arrives in pieces, and a target name may be split across two of them, so
            // everything is joined first and cut into lines at the end.
            juce::String text;
            // After half a second the read is given up and whatever has arrived is returned,
            // possibly nothing. The constructor's wait then simply asks again until its own five
            // seconds are over.
            const auto deadline = juce::Time::getMillisecondCounter() + 500;
            if (reader.start ({ "xclip", "-selection", "clipboard", "-o", "-t", "TARGETS" }, ChildProcessGroup::Output::standardOutput))
                reader.pumpOutput (4096, 50, [&text] (const char* data, size_t size) { text += juce::String::fromUTF8 (data, (int) size); },
                                   [deadline] { return juce::Time::getMillisecondCounter() >= deadline; });
            return juce::StringArray::fromLines (text);
        }

        ChildProcessGroup xclip;
        // `started` means only that the process was launched. `owned` also needs the target to be
        // seen by a second reader, and tests must assert it before pasting.
        bool started = false, owned = false;
    };
}

// Files waiting for the next prompt: the button's count, the attach menu's items and what a sent
// prompt takes along. Jobs are kept, not run.
class AIPanelAttachmentsTest : public AssistantPanelTest
{
protected:
    // Puts a key, a model and chat mode in place before the test acts, so that sendPromptText()
    // yields a job. Tests that press keys ask for a real window.
    AIPanelComponent& readyPanel (bool inWindow = false)
    {
        auto& panel = start ({}, inWindow);
        storeApiKey ("sk-personal");
        panel.setSelectedModel ("vendor/open");
        panel.setChatMode();
        return panel;
    }

    juce::String buttonText (AIPanelComponent& panel) { return panelChild<juce::TextButton> (panel, "attachButton").getButtonText(); }

    // googletest builds a new fixture object for each test, so this initialiser gives every test
    // an empty folder of its own.
    const juce::File folder = TestSupport::freshFolder ("attachments");
};

TEST_F (AIPanelAttachmentsTest, TheButtonCountsPendingFilesAndTheMenuRemovesThem)
{
    ScopedLanguage english (false);
    auto& panel = readyPanel();
    const auto a = textFile (folder, "a.txt", "a"), b = textFile (folder, "b.txt", "b"), c = textFile (folder, "c.txt", "c");
    EXPECT_EQ (buttonText (panel), kClip);

    // Five entries go in and three stay, in the order given. That order matters below, because the
    // menu's item ids are derived from it.
    panel.addPendingAttachments ({ a, folder, folder.getChildFile ("missing.txt"), b, c });
    EXPECT_EQ (namesOf (panel.getPendingAttachments()), juce::StringArray ({ "a.txt", "b.txt", "c.txt" })) << "folders and missing files are not attached";
    EXPECT_EQ (buttonText (panel), kClip + "3");

    juce::StringArray items;
    const auto menu = panel.buildAttachMenu();
    // Flattens the menu to one string per item, its id and text, so that ids, wording, order and
    // the separator are all checked by a single comparison.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.add (it.getItem().isSeparator ? "--" : juce::String (it.getItem().itemID) + " " + it.getItem().text);
    const auto cross = juce::String::fromUTF8 ("\xe2\x9c\x95 ");
    // Ids 1 and 2 are the fixed commands, and a file's removal item is 100 plus its index: b.txt
    // at index 1 gets 101.
    EXPECT_EQ (items, juce::StringArray (juce::String ("1 Attach files..."), "100 " + cross + "a.txt", "101 " + cross + "b.txt",
                                         "102 " + cross + "c.txt", juce::String ("--"), juce::String ("2 Clear all attachments")));

    // The steps run on the same panel, so each `left` builds on the step before. Result 101
    // removes index 1, b.txt, and leaves two files; 105 would be index 5, outside that list, and
    // must change nothing.
    struct Step { int result; juce::StringArray left; };
    const Step steps[] = {
        { 0, { "a.txt", "b.txt", "c.txt" } },   // dismissed
        { 101, { "a.txt", "c.txt" } },
        { 105, { "a.txt", "c.txt" } },          // an item of a file no longer there
        { 2, {} },
    };
    for (const auto& step : steps)
    {
        panel.handleAttachMenuResult (step.result);
        EXPECT_EQ (namesOf (panel.getPendingAttachments()), step.left) << step.result;
        // With an empty list the label goes back to the bare sign and shows no zero.
        EXPECT_EQ (buttonText (panel), step.left.isEmpty() ? kClip : kClip + juce::String (step.left.size())) << step.result;
    }
}

TEST_F (AIPanelAttachmentsTest, ASentPromptTakesThePendingFilesAndNamesTheSkippedOnesAboveIt)
{
    ScopedLanguage english (false);
    auto& panel = readyPanel();
    const auto notes = textFile (folder, "notes.txt", "chorus in G");
    const auto blob = folder.getChildFile ("blob.txt");
    // The length is passed explicitly because of the zero byte in the middle: a plain C string
    // would end after "ab". The name ends in .txt, so only the content can give the file away as
    // binary.
    blob.replaceWithData ("ab\0cd", 5);
    panel.addPendingAttachments ({ notes, blob });
    // The binary file still counts as pending here; it is sorted out only when the prompt is sent.
    EXPECT_EQ (buttonText (panel), kClip + "2");

    panel.sendPromptText ("read my notes", false);
    ASSERT_EQ (jobs.size(), 1u);
    ASSERT_EQ (jobs[0].attachments.size(), 1u);
    EXPECT_EQ (jobs[0].attachments[0].name, "notes.txt");
    EXPECT_EQ (jobs[0].attachments[0].text, "chorus in G");
    EXPECT_TRUE (panel.getPendingAttachments().empty());
    EXPECT_EQ (buttonText (panel), kClip);

    const auto transcript = panel.getTranscriptText();
    // indexOf() gives -1 for missing text, which would also count as standing before the prompt.
    // That is why the position is first checked to be at least 0.
    const auto warning = transcript.indexOf ("blob.txt looks like a binary file and was skipped (text files only).");
    EXPECT_GE (warning, 0) << transcript;
    EXPECT_LT (warning, transcript.indexOf ("read my notes"));

    // An agent step of the panel's own takes no files: they wait for the user's next prompt.
    panel.addPendingAttachments ({ notes });
    // The first job is kept and never run, so its request would stay busy for good. The flag is
    // cleared by hand to let the second prompt through.
    AIPanelTestAccess::setRequestBusy (panel, false);
    panel.sendPromptText ("continue", true);
    ASSERT_EQ (jobs.size(), 2u);
    EXPECT_TRUE (jobs[1].attachments.empty());
    EXPECT_EQ (panel.getPendingAttachments().size(), 1u);
}

// Ctrl+V in the prompt box with a real xclip and the clipboard owned by another xclip (or by the
// program itself) under the test's display.
class AIPanelClipboardTest : public AIPanelAttachmentsTest
{
protected:
    void SetUp() override
    {
        // A skip in SetUp() also keeps the test body from running, so the tests below can take the
        // display and xclip for granted.
        if (! UiTestSupport::HeadlessMain::windowsAvailable())
            GTEST_SKIP() << "needs a display";
        if (! xclipInstalled())
            GTEST_SKIP() << "needs xclip";
    }

    /** Presses `key` in the prompt box and waits until the clipboard read it started has ended
        and its outcome has arrived. */
    void press (AIPanelComponent& panel, const juce::KeyPress& key)
    {
        UiInput::pressKey (panelChild<juce::TextEditor> (panel, "promptEditor"), key);
        // The order counts: once no job is live nothing more can be posted by one, and delivering
        // the posted calls then brings in the last outcome. A key that starts no read passes
        // straight through.
        EXPECT_TRUE (TestSupport::pumpMessagesUntil ([] { return ConversationJobs::liveCount() == 0; }, 5000));
        EXPECT_TRUE (TestSupport::deliverPostedCalls());
    }

    juce::File pastedFolder() const { return AppBrand::appDataRoot().getChildFile ("pasted-attachments"); }
};

TEST_F (AIPanelClipboardTest, CopiedFilesBecomePendingInsteadOfText)
{
    auto& panel = readyPanel (true);
    auto& prompt = panelChild<juce::TextEditor> (panel, "promptEditor");
    const auto take = textFile (folder, "my take.txt", "x"), riff = textFile (folder, "riff.txt", "y");
    const auto list = textFile (folder, "list", juce::URL (take).toString (false) + "\r\nfile://" + riff.getFullPathName() + "\r\n");
    const ClipboardOwner owner ("text/uri-list", list);
    ASSERT_TRUE (owner.isOwning());

    // Pressed first, while nothing is pending, so any file it attached would show up.
    press (panel, kPasteShifted);
    EXPECT_TRUE (panel.getPendingAttachments().empty()) << "Ctrl+Shift+V never attaches";

    press (panel, kPaste);
    EXPECT_EQ (namesOf (panel.getPendingAttachments()), juce::StringArray ({ "my take.txt", "riff.txt" }));
    EXPECT_EQ (prompt.getText(), "") << "no text is pasted";
    EXPECT_EQ (panelChild<juce::TextButton> (panel, "attachButton").getButtonText(), kClip + "2");
}

TEST_F (AIPanelClipboardTest, ACopiedImageIsSavedPrivatelyUnderTheFirstFreeName)
{
    auto& panel = readyPanel (true);
    juce::Image picture (juce::Image::RGB, 8, 6, true);
    picture.clear (picture.getBounds(), juce::Colours::orange);
    juce::MemoryOutputStream png;
    // The picture is encoded in memory, which keeps the exact bytes at hand for the comparison
    // with the saved file.
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (picture, png));
    const auto source = folder.getChildFile ("copied.png");
    ASSERT_TRUE (source.replaceWithData (png.getData(), png.getDataSize()));
    const ClipboardOwner owner ("image/png", source);
    ASSERT_TRUE (owner.isOwning());

    // The same picture is pasted twice: the second paste must neither replace the first file nor
    // be dropped as a duplicate, but take the name with a 2.
    press (panel, kPaste);
    press (panel, kPaste);
    const auto first = pastedFolder().getChildFile ("pasted-image.png"), second = pastedFolder().getChildFile ("pasted-image2.png");
    EXPECT_EQ (panel.getPendingAttachments(), std::vector<juce::File> ({ first, second }));
    juce::MemoryBlock saved;
    EXPECT_TRUE (first.loadFileAsData (saved));
    // Equal bytes mean that the picture was stored as it was offered, not decoded and encoded
    // again.
    EXPECT_EQ (saved, juce::MemoryBlock (png.getData(), png.getDataSize()));
    // Only the owner may enter the folder or read the files, whatever the umask of the test run
    // is.
    EXPECT_EQ (attachmentModeOf (pastedFolder()), 0700);
    EXPECT_EQ (attachmentModeOf (first), 0600);
    EXPECT_EQ (attachmentModeOf (second), 0600);
}

TEST_F (AIPanelClipboardTest, TextAndFoldersPasteAsTextAndAttachNothing)
{
    auto& panel = readyPanel (true);
    auto& prompt = panelChild<juce::TextEditor> (panel, "promptEditor");

    // `own` is a function so that the clipboard is taken only when its case runs. It returns null
    // when no xclip has to be kept alive.
    struct Case { const char* label; std::function<std::unique_ptr<ClipboardOwner>()> own; juce::String pasted; };
    const Case cases[] = {
        { "text of another program", [this] { return std::make_unique<ClipboardOwner> ("UTF8_STRING", textFile (folder, "t", "four bars")); },
          "four bars" },
        { "a folder", [this] { return std::make_unique<ClipboardOwner> ("text/uri-list", textFile (folder, "dir", "file://" + folder.getFullPathName())); },
          "" },
        // The program owns the clipboard itself: xclip's question is answered on the message thread.
        // (Last: the framework also takes the primary selection, which its paste prefers.)
        { "text copied in the program", [] { juce::SystemClipboard::copyTextToClipboard ("own words"); return nullptr; }, "own words" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        prompt.clear();
        // Lives for one round of the loop, so this xclip is gone before the next case takes the
        // clipboard.
        const auto owner = c.own();
        if (owner != nullptr)
        {
            ASSERT_TRUE (owner->isOwning());
        }
        press (panel, kPaste);
        // The text may arrive after press() has returned, so the prompt is polled for up to ten
        // seconds.
        EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&] { return prompt.getText() == c.pasted; }, 10000)) << prompt.getText();
        EXPECT_TRUE (panel.getPendingAttachments().empty());
    }

    // Without xclip the key is an ordinary paste.
    const TestSupport::ScopedEnvironmentVariable noPrograms ("PATH", TestSupport::freshFolder ("no-programs").getFullPathName());
    // PATH now names an empty folder, so xclip cannot be found. The text is copied by the program
    // itself, which leaves the framework's own paste able to deliver it.
    juce::SystemClipboard::copyTextToClipboard ("plain paste");
    prompt.clear();
    press (panel, kPaste);
    EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&] { return prompt.getText() == "plain paste"; }, 10000)) << prompt.getText();
    EXPECT_TRUE (panel.getPendingAttachments().empty());
}
