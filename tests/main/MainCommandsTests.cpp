/*
 * Drives the main window with key presses and clicks and checks that commands, their keys and
 * their menu items agree. Each case gets a fresh CommandRig with a song open, stages the state it
 * needs, sends input and then looks at the song, its file or the menus. Menus are read both as the
 * toolbar builds them and as windows open on the desktop, which come and go with the message loop
 * and so have to be waited for. Each test is skipped without a display.
 */
#include "editors/ArrangementComponent.h"
#include "editors/TimelineComponent.h"
#include "main/AddTrackDialogContent.h"
#include "main/DialogTestSupport.h"
#include "main/MainCommands.h"
#include "mixing/ToolbarComponent.h"
#include "support/SongBuilders.h"

#include <map>

using namespace DialogTestSupport;

namespace
{
    // JUCE's command modifier is Ctrl on Linux and Windows, which the expected texts such as
    // "Ctrl+Shift+W" rely on.
    constexpr auto kMenuCtrl = juce::ModifierKeys::commandModifier;
    constexpr auto kMenuShift = juce::ModifierKeys::shiftModifier;
    constexpr auto kMenuAlt = juce::ModifierKeys::altModifier;
    // Placed in the song file beforehand; once the file holds anything else, a save has written
    // it.
    constexpr const char* kCommandsNotSaved = "not saved yet";

    /** The main window with a two-track song opened from a file the test watches. */
    struct CommandRig
    {
        CommandRig() : hub (UiTestSupport::HeadlessMain::inWindow())
        {
            UiTestSupport::openSong (main(), SongBuilders::keysTracks (2));
            songFile.replaceWithText (kCommandsNotSaved);
            // Set after the song is opened, so the save command writes to the watched file.
            main().getProjectManager().currentFile = songFile;
        }

        // Runs before the members are destroyed, so dialogs a command opened, such as Add Track,
        // are closed while the main window still exists.
        ~CommandRig() { closeAll(); }

        MainComponent& main() { return hub.main(); }
        MusicProject& song() { return hub.main().getProject(); }
        ToolbarComponent& toolbar() { return *hub->getToolbar(); }

        // Returns whether the key was taken, which is not the same as the command having run.
        // Posted calls are delivered first, so the caller can check the effect at once.
        bool press (const juce::KeyPress& key)
        {
            const bool used = UiInput::pressKey (main(), key);
            EXPECT_TRUE (TestSupport::deliverPostedCalls());
            return used;
        }

        // The snapshot has to come before the change, as undo goes back to what it holds: 120 is
        // stored, the tempo becomes 90, and undo brings back 120.
        void editTempo (float bpm)
        {
            song().pushUndoSnapshot ("tempo");
            song().tempoBpm = bpm;
            main().projectChanged();
        }

        bool saved() const { return songFile.loadFileAsString() != kCommandsNotSaved; }

        // The hub must stay declared before songFile, whose initialiser uses the hub's root
        // folder; members are built in this order.
        UiTestSupport::HeadlessMain hub;
        const juce::File songFile = hub.root.getChildFile ("song.tesk");
    };

    /** The item with this id in the menu or its submenus. */
    juce::PopupMenu::Item itemOf (const juce::PopupMenu& menu, int id)
    {
        // The second argument makes the iterator enter submenus as well. An id that is not found
        // fails the test but does not stop it, and the caller goes on with a default item.
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            if (it.getItem().itemID == id)
                return it.getItem();
        ADD_FAILURE() << "no item " << id;
        return juce::PopupMenu::Item();
    }

    /** The titles of the items that can be chosen in the pop-up menu open on the desktop, as a
        screen reader reads them. */
    juce::StringArray titlesOfOpenMenu()
    {
        juce::StringArray titles;
        // Held in a std::function because the lambda calls itself by name to walk down the
        // component tree.
        std::function<void (juce::Component&)> collect = [&] (juce::Component& component)
        {
            if (auto* handler = component.getAccessibilityHandler();
                handler != nullptr && handler->getRole() == juce::AccessibilityRole::menuItem)
                titles.add (handler->getTitle());
            for (auto* child : component.getChildren())
                collect (*child);
        };
        // JUCE opens a pop-up menu as a desktop window named "menu". Only visible ones count, so
        // an empty list also means that no menu is open, which the tests wait for after dismissing
        // one.
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* window = desktop.getComponent (i); window->getName() == "menu" && window->isVisible())
                collect (*window);
        return titles;
    }
}

// A key rebound in the settings is what the toolbar's menu shows and what works; the key it had
// before does nothing any more.
TEST (MainCommands, AReboundKeyShowsInTheMenuAndWorksAndTheOldKeyNoLongerDoes)
{
    SKIP_WITHOUT_DISPLAY();
    const ScopedLanguage english (false);
    struct Case
    {
        const char* name;
        // A pointer to a member, so the one loop below can replace a different binding for each
        // row.
        KeyBindings::Binding KeyBindings::* binding;
        KeyBindings::Binding rebound;
        juce::KeyPress oldKey, newKey;
        MainCommands::Id command;
        juce::String menuKey;
        std::function<void (CommandRig&)> stage;
        // Tells by its effect whether the command ran: the file was written, the tempo is back at
        // 120, the dialog is open or the loop is on.
        std::function<bool (CommandRig&)> ran;
    };
    // The loop row keeps the letter and adds Shift, so it also shows that modifiers are compared:
    // a plain L must no longer toggle the loop.
    const Case cases[] = {
        { "save on Ctrl+Shift+W", &KeyBindings::save, { 'W', kMenuCtrl | kMenuShift }, juce::KeyPress ('s', kMenuCtrl, 0),
          juce::KeyPress ('W', kMenuCtrl | kMenuShift, 0), MainCommands::save, "Ctrl+Shift+W", nullptr,
          [] (CommandRig& rig) { return rig.saved(); } },
        { "undo on U", &KeyBindings::undo, { 'U', 0 }, juce::KeyPress ('z', kMenuCtrl, 0), juce::KeyPress ('u', {}, 'u'),
          MainCommands::undo, "U", [] (CommandRig& rig) { rig.editTempo (90.0f); },
          [] (CommandRig& rig) { return rig.song().tempoBpm == 120.0f; } },
        { "add track on Alt+T", &KeyBindings::newTrack, { 'T', kMenuAlt }, juce::KeyPress ('t', kMenuCtrl, 0),
          juce::KeyPress ('t', kMenuAlt, 0), MainCommands::addTrack, "Alt+T", nullptr,
          [] (CommandRig&) { return findContent<AddTrackDialogContent>() != nullptr; } },
        { "loop on Shift+L", &KeyBindings::loopToggle, { 'L', kMenuShift }, juce::KeyPress ('l', {}, 'l'),
          juce::KeyPress ('L', kMenuShift, 'L'), MainCommands::loopToggle, "Shift+L", nullptr,
          [] (CommandRig& rig) { return rig.song().loopEnabled; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        CommandRig rig;
        if (c.stage)
            c.stage (rig);
        auto keys = rig.main().getKeyBindings();
        // Only this binding changes in the copy; the whole set is then handed back, so the other
        // keys stay as they were.
        keys.*c.binding = c.rebound;
        rig.main().setKeyBindings (keys);

        juce::PopupMenu menus;
        menus.addSubMenu ("File", rig.toolbar().buildFileMenu());
        menus.addSubMenu ("Edit", rig.toolbar().buildEditMenu());
        // The loop toggle is left out because itemOf would report it as missing from these two
        // menus; its key text is checked through menuItem alone.
        if (c.command != MainCommands::loopToggle)
        {
            EXPECT_EQ (itemOf (menus, c.command).shortcutKeyDescription, c.menuKey);
        }
        EXPECT_EQ (MainCommands::menuItem (rig.main(), c.command).shortcutKeyDescription, c.menuKey);

        // The old key goes first. After the new key the effect would already be there, and nothing
        // could be said about the old one.
        rig.press (c.oldKey);
        EXPECT_FALSE (c.ran (rig)) << "the old key";
        EXPECT_TRUE (rig.press (c.newKey));
        EXPECT_TRUE (c.ran (rig)) << "the new key";
    }
}

// The toolbar's undo and redo buttons name the keys bound when the tooltip shows, in the
// interface's language.
TEST (MainCommands, TheUndoAndRedoButtonsTooltipsNameTheKeysBoundNow)
{
    SKIP_WITHOUT_DISPLAY();
    CommandRig rig;
    auto& toolbar = rig.toolbar();
    {
        // Each block ends its language before the next one starts. The same button is asked every
        // time, so its tooltip must be made when it is asked for and not kept from when the button
        // was built.
        const ScopedLanguage english (false);
        EXPECT_EQ (toolbar.undoButton.getTooltip(), "Undo (Ctrl+Z)");
        EXPECT_EQ (toolbar.redoButton.getTooltip(), "Redo (Ctrl+Y)");
    }
    {
        const ScopedLanguage japanese (true);
        EXPECT_EQ (toolbar.undoButton.getTooltip(), juce::String (juce::CharPointer_UTF8 ("元に戻す (Ctrl+Z)")));
    }
    // The button already exists when the key changes, and must still name the new one.
    auto keys = rig.main().getKeyBindings();
    keys.undo = { 'U', kMenuAlt };
    rig.main().setKeyBindings (keys);
    const ScopedLanguage english (false);
    EXPECT_EQ (toolbar.undoButton.getTooltip(), "Undo (Alt+U)");
}

// A command that cannot run is greyed in its menu, and its key is taken but does nothing.
TEST (MainCommands, ACommandThatCannotRunIsGreyedAndItsKeyDoesNothing)
{
    SKIP_WITHOUT_DISPLAY();
    const ScopedLanguage english (false);
    struct Case
    {
        const char* name;
        MainCommands::Id command;
        juce::KeyPress key;
        std::function<void (CommandRig&)> stage;
        std::function<void (CommandRig&)> check;
    };
    const auto arm = [] (CommandRig& rig)
    {
        rig.main().setRecordingEnabled (true);
        // A failed ASSERT inside a lambda leaves only the lambda, so the test would record the
        // failure and carry on with the case.
        ASSERT_TRUE (rig.main().getTransport().isRecording());
    };
    // The running take is the witness: an undo or redo that cannot run must not disturb the
    // transport on the way.
    const auto stillRecording = [] (CommandRig& rig) { EXPECT_TRUE (rig.main().getTransport().isRecording()); };
    // A Quantize box that opens is closed at once (it would wait for an answer) and remembered.
    struct QuantizeBoxWatch : juce::Timer
    {
        // The timer runs from construction, so the watch must exist before the key is pressed. It
        // fires while the box waits, without which press would not return.
        QuantizeBoxWatch() { startTimer (5); }
        void timerCallback() override
        {
            if (auto* box = UiInput::findAlert ("Quantize"))
            {
                opened = true;
                box->exitModalState (0);
            }
        }
        bool opened = false;
    };
    // The stage and check functions share this slot. A std::function must be copyable and so
    // cannot hold a unique_ptr itself; the shared_ptr around it can be copied. The stage fills the
    // slot and the check empties it, which also stops the timer.
    const auto quantizeBox = std::make_shared<std::unique_ptr<QuantizeBoxWatch>>();
    const Case cases[] = {
        { "undo with nothing to undo leaves the take running", MainCommands::undo, juce::KeyPress ('z', kMenuCtrl, 0), arm,
          stillRecording },
        { "redo with nothing to redo leaves the take running", MainCommands::redo, juce::KeyPress ('y', kMenuCtrl, 0), arm,
          stillRecording },
        { "quantize without a clip changes nothing", MainCommands::quantizeClip, juce::KeyPress ('q', {}, 'q'),
          [] (CommandRig& rig)
          {
              rig.main().setSelectedTrackIndex (0);
              rig.main().setSelectedClipIndex (-1);
              // An uneven start that quantising would be expected to move. It is written straight
              // into the song without a snapshot, so there is still nothing to undo.
              rig.song().tracks[0].clips[0].notes[0].startTick = 7;
          },
          [] (CommandRig& rig)
          {
              EXPECT_EQ (rig.song().tracks[0].clips[0].notes[0].startTick, 7);
              EXPECT_FALSE (rig.song().canUndo());
          } },
        // As the tool strip's Quantize button: a clip without notes has nothing to quantise.
        { "quantize on a chosen clip without notes opens no box", MainCommands::quantizeClip, juce::KeyPress ('q', {}, 'q'),
          [quantizeBox] (CommandRig& rig)
          {
              // The clip stays selected and only its notes go, so the missing notes are the one
              // reason the command cannot run.
              rig.song().tracks[0].clips[0].notes.clear();
              rig.main().setSelectedTrackIndex (0);
              rig.main().setSelectedClipIndex (0);
              rig.main().getTimeline()->getArrangement().setSelectedClips ({ { 0, 0 } });
              *quantizeBox = std::make_unique<QuantizeBoxWatch>();
          },
          [quantizeBox] (CommandRig& rig)
          {
              EXPECT_FALSE ((*quantizeBox)->opened);
              EXPECT_FALSE (rig.song().canUndo());
              quantizeBox->reset();
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        CommandRig rig;
        c.stage (rig);
        // The stage must not leave an undo step: it would enable undo, and the later checks that
        // nothing was recorded would fail for the wrong reason.
        ASSERT_FALSE (rig.song().canUndo());
        // The state is checked twice, first on the item as built and then in the menu on screen,
        // where a greyed item is not among the choosable titles.
        EXPECT_FALSE (itemOf (rig.toolbar().buildEditMenu(), c.command).isEnabled);
        auto& editButton = rig.toolbar().editButton;
        UiInput::click (editButton, editButton.getLocalBounds().getCentre());
        ASSERT_TRUE (TestSupport::pumpMessagesUntil ([] { return ! titlesOfOpenMenu().isEmpty(); }, 10000));
        const auto choosable = titlesOfOpenMenu();
        // An item that can be chosen has to be there, or the next check would also pass on the
        // wrong menu.
        EXPECT_TRUE (choosable.contains ("Add Track...")) << choosable.joinIntoString (", ");
        EXPECT_FALSE (choosable.contains (MainCommands::menuItem (rig.main(), c.command).text)) << "greyed";
        // The menu has to be gone before the key is pressed, or it could take the key instead of
        // the main window.
        juce::PopupMenu::dismissAllActiveMenus();
        ASSERT_TRUE (TestSupport::pumpMessagesUntil ([] { return titlesOfOpenMenu().isEmpty(); }, 10000));

        EXPECT_TRUE (rig.press (c.key)) << "the key is the command's even while it cannot run";
        c.check (rig);
    }
}

// The toolbar's menus, opened with a click, read in the interface language; the keys read the same
// in both.
TEST (MainCommands, MenusReadInJapaneseShowJapaneseTexts)
{
    SKIP_WITHOUT_DISPLAY();
    struct Case { bool japanese; const char* file; const char* edit; const char* help; };
    const Case cases[] = {
        { false, "Save", "Add Track...", "Keyboard Shortcuts" },
        { true, "保存", "トラックを追加...", "キーボードショートカット" },
    };
    // Filled by the English pass and compared in the Japanese one, so the English row has to stay
    // first in the table.
    std::map<int, juce::String> keysInEnglish;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.japanese ? "Japanese" : "English");
        const ScopedLanguage language (c.japanese);
        CommandRig rig;
        auto& toolbar = rig.toolbar();
        const std::pair<juce::Button*, const char*> menus[] = {
            { &toolbar.fileButton, c.file }, { &toolbar.editButton, c.edit }, { &toolbar.helpButton, c.help } };
        for (const auto& [button, expected] : menus)
        {
            UiInput::click (*button, button->getLocalBounds().getCentre());
            ASSERT_TRUE (TestSupport::pumpMessagesUntil ([] { return ! titlesOfOpenMenu().isEmpty(); }, 10000));
            const auto titles = titlesOfOpenMenu();
            EXPECT_TRUE (titles.contains (juce::String::fromUTF8 (expected))) << titles.joinIntoString (", ");
            // English titles may use only these characters, while a Japanese title must hold at
            // least one other. "Add Track..." passes in English; a plain "Save" left in the
            // Japanese menu would fail.
            for (const auto& title : titles)
                EXPECT_EQ (title.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ./-"), ! c.japanese)
                    << title;
            juce::PopupMenu::dismissAllActiveMenus();
            ASSERT_TRUE (TestSupport::pumpMessagesUntil ([] { return titlesOfOpenMenu().isEmpty(); }, 10000));
        }

        // The menus are built again here because the titles read from the screen do not carry the
        // keys. Entries with id 0, such as separators, are no commands and are passed over.
        for (const auto& menu : { toolbar.buildFileMenu(), toolbar.buildEditMenu(), toolbar.buildHelpMenu() })
            for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
                if (const auto& item = it.getItem(); item.itemID != 0)
                {
                    if (! c.japanese)
                        keysInEnglish[item.itemID] = item.shortcutKeyDescription;
                    else
                        EXPECT_EQ (item.shortcutKeyDescription, keysInEnglish[item.itemID]) << item.text;
                }
    }
}
