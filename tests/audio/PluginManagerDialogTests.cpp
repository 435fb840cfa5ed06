/*
 * Drives the plug-in manager dialog of PluginHost as a user would: opening it, reading its texts,
 * resizing it, deleting a row and scanning. The dialog shows the host's known list, and changes
 * made in it flow back to that list and on to the list file. At most one dialog is open at a time,
 * so a test has to delete its dialog before it can get a fresh one. The last test also starts a
 * separate program and kills it during a scan, to see what the next start makes of the remains.
 */
#include "app/foundation/L10n.h"
#include "audio/PluginTestSupport.h"
#include "support/ScopedLanguage.h"
#include "support/ui/UiInput.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

using namespace PluginTestSupport;

namespace
{
    // Looks at direct children only and returns the first that fits, or null. That matters for the
    // scan button: PluginListComponent has a button of its own deeper down, which must not be
    // taken for it.
    template <typename Type>
    Type* childOf (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
            if (auto* found = dynamic_cast<Type*> (child))
                return found;
        return nullptr;
    }

    class PluginManagerDialog : public DataFolderTest
    {
    protected:
        void SetUp() override
        {
            // The skip leaves SetUp before the fixtures are described, and the test body does not
            // run. TearDown still does, where deleting a null window has no effect.
            if (! TestSupport::enableInProcessWindows())
                GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";
            // These two calls put the fixtures into the known list; they are the two rows the
            // first test counts.
            describe (host, synthBundle());
            describe (host, gainBundle());
        }

        void TearDown() override
        {
            // Runs before the members are destroyed, so the dialog goes while its host is still
            // there, even when a test stopped halfway.
            delete pluginManagerWindow();
        }

        PluginHost host { false };
    };
}

TEST_F (PluginManagerDialog, ShowsTheListWithAScanButtonAndAHintInTheLanguageOfTheInterface)
{
    for (const bool japanese : { false, true })
    {
        // Has to be set before the dialog opens, as the texts are checked on a dialog made under
        // this language.
        const ScopedLanguage language (japanese);
        host.showPluginManagerDialog (nullptr);
        auto* dialog = pluginManagerWindow();
        ASSERT_NE (dialog, nullptr);
        auto& content = *dialog->getContentComponent();
        EXPECT_EQ (content.getBounds().getWidth(), 880);
        EXPECT_EQ (content.getBounds().getHeight(), 600);

        auto* list = childOf<juce::PluginListComponent> (content);
        auto* scan = childOf<juce::TextButton> (content);
        auto* hint = childOf<juce::Label> (content);
        ASSERT_TRUE (list != nullptr && scan != nullptr && hint != nullptr);
        EXPECT_EQ (scan->getButtonText(), japanese ? juce::String::fromUTF8 ("プラグインをスキャン") : "Scan for Plugins");
        EXPECT_EQ (hint->getText(), japanese ? juce::String::fromUTF8 ("初回は時間がかかることがあります。次回以降は検出済みのプラグインをスキップします。")
                                             : "First scan may take a while. Later scans skip plugins already found.");
        EXPECT_EQ (list->getTableListBox().getModel()->getNumRows(), 2);
        EXPECT_EQ (dialog->getName(), japanese ? juce::String::fromUTF8 ("プラグインマネージャ") : "Plugin Manager");
        auto& header = list->getTableListBox().getHeader();
        juce::StringArray columns;
        // Column ids need not match positions, so each visible position is first turned into an
        // id; true leaves hidden columns out.
        for (int i = 0; i < header.getNumColumns (true); ++i)
            columns.add (header.getColumnName (header.getColumnIdOfIndex (i, true)));
        EXPECT_EQ (columns.joinIntoString (","), japanese ? juce::String::fromUTF8 ("名前,形式,カテゴリー,メーカー,説明")
                                                          : "Name,Format,Category,Manufacturer,Description");

        // Header: 10 from each side, 8 from top and bottom; button 190, gap 12, the hint the rest.
        struct Case
        {
            int width, height;
            juce::Rectangle<int> button, label, list;
        };
        // At width 300 the button ends at 200, the hint starts at 212 and gets 290 - 212 = 78; the
        // header takes 8 + 30 + 8 = 46, which leaves the list 554. At width 150 the button shrinks
        // to the 130 between the margins and the hint to nothing. At height 30 the button keeps 30
        // - 16 = 14 and the list has no height, never a negative one.
        const Case cases[] = {
            { 300, 600, { 10, 8, 190, 30 }, { 212, 8, 78, 30 }, { 0, 46, 300, 554 } },
            { 150, 600, { 10, 8, 130, 30 }, { 140, 8, 0, 30 }, { 0, 46, 150, 554 } },
            { 880, 30, { 10, 8, 190, 14 }, { 212, 8, 658, 14 }, { 0, 30, 880, 0 } },
        };
        for (const auto& c : cases)
        {
            // Sizes the content directly, so layouts smaller than the window's own minimum of 760
            // by 480 can be tried.
            content.setSize (c.width, c.height);
            EXPECT_EQ (scan->getBounds(), c.button) << c.width << "x" << c.height;
            EXPECT_EQ (hint->getBounds(), c.label) << c.width << "x" << c.height;
            EXPECT_EQ (list->getBounds(), c.list) << c.width << "x" << c.height;
        }

        // The size limits, whatever is asked for.
        auto* limits = dialog->getConstrainer();
        ASSERT_NE (limits, nullptr);
        // The rectangle serves only to compare four numbers at once: its position holds the
        // minimum size and its width and height the maximum.
        EXPECT_EQ (juce::Rectangle<int> (limits->getMinimumWidth(), limits->getMinimumHeight(),
                                         limits->getMaximumWidth(), limits->getMaximumHeight()),
                   juce::Rectangle<int> (760, 480, 1800, 1200));

        host.showPluginManagerDialog (nullptr);
        EXPECT_EQ (pluginManagerWindow(), dialog) << "one dialog at a time";
        // An open dialog is kept by the next call, so without this the second turn would check the
        // texts of the first language.
        delete dialog;
    }
}

TEST_F (PluginManagerDialog, RemovingAPluginInTheOpenDialogRewritesTheListFile)
{
    // Puts both plug-ins on disk first; otherwise the name missing from the file later would not
    // prove a rewrite.
    host.savePluginList();
    ASSERT_TRUE (listFile.loadFileAsString().contains ("Fixture Gain"));

    host.showPluginManagerDialog (nullptr);
    auto* dialog = pluginManagerWindow();
    ASSERT_NE (dialog, nullptr);
    auto& table = childOf<juce::PluginListComponent> (*dialog->getContentComponent())->getTableListBox();

    // The list is sorted by name: "Fixture Gain" comes first.
    table.selectRow (0);
    EXPECT_TRUE (UiInput::pressKey (table, juce::KeyPress (juce::KeyPress::deleteKey)));
    // The known list announces a change through the message loop, so the file is not yet rewritten
    // when the key press returns.
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return ! listFile.loadFileAsString().contains ("Fixture Gain"); }, 10000));
    // The wait above would also end on an empty or missing file; this shows that the rest of the
    // list was kept.
    EXPECT_TRUE (listFile.loadFileAsString().contains ("Fixture Sine Synth"));
    EXPECT_EQ (pluginManagerWindow(), dialog) << "the dialog stays open";
}

TEST_F (PluginManagerDialog, TheHostClosesItsDialogWhenItGoes)
{
    // A host of its own is needed, because the fixture's host lives until after the test body.
    auto own = std::make_unique<PluginHost> (false);
    own->showPluginManagerDialog (nullptr);
    // SafePointer turns null once the window is deleted, so it can be checked after the host is
    // gone, which a plain pointer could not.
    juce::Component::SafePointer<juce::DialogWindow> dialog (pluginManagerWindow());
    ASSERT_NE (dialog, nullptr);
    own.reset();
    EXPECT_EQ (dialog, nullptr);
}

// A good plug-in is never blamed for the end of the program that scanned it, nor for what an
// earlier version stored: the manager's next scan lists it, nothing in the list is deactivated,
// and the skip list (the one list of refused files, which the user sees) stays empty. The
// program ended is a child of the test, killed outright while its manager scans the plug-in.
TEST_F (PluginManagerDialog, AGoodPluginScannedWhenTheProgramDiesStaysUsable)
{
    const auto folder = TestSupport::freshFolder ("manager-killed");
    const auto good = linkBundleAs (gainBundle(), folder, "Good Gain").getFullPathName();
    const auto pedal = listFile.getSiblingFile ("deadmanspedal.txt");
    const auto skipList = listFile.getSiblingFile ("plugin-scan-blacklist.txt");

    const auto killDuringTheManagersScan = [&]
    {
        // The environment variable holds the scan at this plug-in, so the kill lands in the middle
        // of it and not after it.
        TestSupport::BackgroundProcess program ({ BRINDLESTAVE_MANAGER_SCAN_BINARY, good }, { { "BRINDLESTAVE_HOLD_SCAN", good.toStdString() } });
        int child = -1;
        ASSERT_TRUE (TestSupport::waitUntil ([&]
        {
            const auto children = TestSupport::childProcessesWith ("--scan-plugin-file=" + good, program.pid());
            child = children.isEmpty() ? -1 : children.getFirst();
            return child > 0;
        }, 30000)) << "the manager's scan did not reach the plug-in";
        ::kill (program.pid(), SIGKILL);
        // SIGKILL cannot be caught, so the program gets no chance to tidy up. The scan child is
        // then expected to end by itself within 15 s.
        ASSERT_TRUE (TestSupport::waitUntil ([&] { return ! program.isRunning(); }, 10000));
        EXPECT_TRUE (TestSupport::waitUntil ([child] { return ! TestSupport::isProcessAlive (child); }, 15000));
        // If that check failed, the child is ended here so that it does not outlive the test.
        if (TestSupport::isProcessAlive (child))
            ::kill (child, SIGKILL);
    };
    // As an earlier version left them: the plug-in deactivated in the stored list, and named by
    // the framework's record of the file in flight.
    const auto storeAnEarlierVersionsBlame = [&]
    {
        // The stored list holds just the deactivated file and no plug-in types, so a later entry
        // for the plug-in must come from the new scan.
        juce::KnownPluginList stored;
        stored.addToBlacklist (good);
        ASSERT_TRUE (stored.createXml()->writeTo (listFile));
        ASSERT_TRUE (pedal.replaceWithText (good + "\n"));
    };

    struct Case { const char* name; std::function<void()> blame; };
    const Case cases[] = {
        { "killed during the manager's scan", killDuringTheManagersScan },
        { "deactivated by an earlier version", storeAnEarlierVersionsBlame },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Removes what the previous case may have stored, so the outcome rests on this case's
        // remains alone.
        listFile.deleteFile();
        c.blame();

        // The next start of the program, and its manager's scan.
        PluginHost next (false);
        next.loadPluginList();
        // Checked before any scan: loading by itself must already have dropped the deactivation.
        EXPECT_TRUE (next.knownPluginList.getBlacklistedFiles().isEmpty()) << next.knownPluginList.getBlacklistedFiles().joinIntoString (", ");
        next.showPluginManagerDialog (nullptr);
        auto* dialog = pluginManagerWindow();
        ASSERT_NE (dialog, nullptr);
        auto* list = childOf<juce::PluginListComponent> (*dialog->getContentComponent());
        ASSERT_NE (list, nullptr);
        list->scanFor (*next.formatManager.getFormat (0), { good });
        // The scan needs the message loop to advance. Waiting for either outcome lets a
        // deactivated plug-in fail at once in the checks below, without using up the 60 s.
        ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&]
        {
            return next.knownPluginList.getTypeForFile (good) != nullptr || next.knownPluginList.getBlacklistedFiles().contains (good);
        }, 60000));
        EXPECT_NE (next.knownPluginList.getTypeForFile (good), nullptr) << "the plug-in is missing from the list";
        EXPECT_TRUE (next.knownPluginList.getBlacklistedFiles().isEmpty()) << "the plug-in was deactivated";
        EXPECT_FALSE (pedal.exists());
        EXPECT_EQ (skipList.loadFileAsString(), "");
        UiInput::closeAlerts();
        // The dialog works on the list of this turn's host, which is destroyed next, and the
        // following case must open a window of its own.
        delete dialog;
    }
}
