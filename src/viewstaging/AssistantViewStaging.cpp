/*
 * Builds the list of staged views of the assistant panel, which views() hands out at the end. An
 * entry pairs a view name and a setup name with a function that takes a running MainComponent into
 * the state its picture shows. The functions drive the panel's own handlers with made-up messages,
 * replies, files and candidates, and AIPanelViewStaging does the steps that touch the panel's
 * request state and history list. section() and chat() wrap the common cases: they fetch the
 * panel, skip the work when there is none and select the section before staging starts. Order
 * matters throughout, because menus, previews and selections come after the content they depend
 * on, and some steps change the environment or write files that outlast the view.
 */
#include "viewstaging/UiViews.h"

#include "ai/AISuggestionEngine.h"
#include "app/foundation/AppBrand.h"
#include "app/foundation/L10n.h"
#include "assistant/AIPanelComponent.h"
#include "assistant/ActiveTabScope.h"
#include "assistant/AssistantRequestTexts.h"
#include "assistant/ConversationJob.h"
#include "assistant/ConversationRules.h"
#include "assistant/InstrumentBrowserComponent.h"
#include "audio/InstrumentThumbnail.h"
#include "audio/PluginHost.h"
#include "main/MainComponent.h"

#include <cmath>
#include <cstdlib>

/** What the view shots set inside the panel: a running request, which only the request
    pipeline starts otherwise. */
struct AIPanelViewStaging
{
    // Marks the request as running and starts its indicator without asking for a new send button;
    // showBusyButton adds that step. Nothing here clears the flag again, so the panel stays busy
    // for as long as the view lives.
    static void showRunningRequest (AIPanelComponent& panel)
    {
        panel.requestBusy = true;
        panel.startRequestActivityIndicator();
    }

    // The button is refreshed after requestBusy is set, so that the refresh finds a running
    // request. In the other order it would be worked out from the idle state.
    static void showBusyButton (AIPanelComponent& panel)
    {
        showRunningRequest (panel);
        panel.updateSendStopButton();
    }

    // Opens the dialog as it looks after a refusal. The refused ID and its message are passed in
    // ready-made, so no check runs here and the two have to agree by hand: "opus; rm -rf" holds a
    // semicolon and spaces, which the message does not list as allowed.
    static void showRefusedCustomModel (AIPanelComponent& panel)
    {
        panel.showCliModelIdDialog ("local/claude-cli", "Claude Code", "claude", "claude-opus-5, claude-fable-5, opus", "opus; rm -rf",
                                    L10n::text ("A model ID may hold only letters, digits and . _ : @ / - "
                                                "(at most 128 characters). Nothing was saved.",
                                                "モデルIDに使えるのは英数字と . _ : @ / - だけです（128文字まで）。保存していません。"));
    }

    /** The shot shows the follow-up notice of a tool batch; its request is not sent. */
    static void dropFollowUpStep (AIPanelComponent& panel) { ++panel.requestGeneration; }

    /** Two tool batches: edits with a refusal and the follow-up notice (whose request is not
        sent), then a batch in Analyze that the mode gate stops. */
    static void runToolBatches (AIPanelComponent& panel)
    {
        // Turns a tool name and a JSON text into a ToolCall. JUCE's parser answers malformed text
        // with a void value instead of an error, so a typo in one of these literals shows up as a
        // call without arguments.
        const auto call = [] (const char* name, const char* json) { return ToolCall { name, juce::JSON::parse (json) }; };
        panel.addChatMessage ("user", L10n::text ("Slow it down to 96, make the first track quieter and give it a warm EQ.",
                                                  "テンポを96にして、最初のトラックを少し小さく、EQを暖かくして。"));
        panel.executeToolCalls ({ call ("set_tempo", R"({"bpm":96})"),
                                  call ("set_volume", R"({"trackId":"1","volume":0.6,"pan":-0.2})"),
                                  call ("set_track_eq", R"({"trackId":"1","preset":"warm"})"),
                                  call ("set_pan", R"({"trackId":"1","pan":0.3})") },
                                "Slow it down");
        // Raised after the batch has run, so that a follow-up begun under the old generation
        // number no longer matches it. Raised before the batch, the follow-up would start under
        // the new number and count as current.
        dropFollowUpStep (panel);
        // The switch to Analyze sits between the two batches, so the edits above still run in the
        // mode the panel had before. The panel is left in Analyze when the view is done.
        panel.handleModeMenuResult (AIPanelComponent::analyzeMode);
        panel.executeToolCalls ({ call ("set_track_compressor", R"({"trackId":"1","preset":"vocal"})"),
                                  call ("recommend_vst", R"({"category":"piano","useCase":"warm ballad"})") },
                                "Which piano plug-in?");
    }

    /** Shows these history entries (not saved to the history file), the second one selected. */
    static void showHistory (AIPanelComponent& panel, const juce::Array<juce::var>& entries)
    {
        // The entries replace the list in memory. The refresh has to come before the selection, or
        // the list would still have the rows of the earlier entries when a row is chosen.
        panel.historyEntries = entries;
        panel.refreshHistoryUi();
        // The limit keeps the row inside short lists: five entries give row 1, one entry gives row
        // 0, and an empty list gives -1, which names no row.
        panel.historyList.selectRow (juce::jmin (1, entries.size() - 1));
    }
};

namespace AssistantViewStaging
{
    namespace
    {
        /** A view of the docked panel with one section shown. */
        UiView section (const char* name, AIPanelComponent::AssistantTab tab)
        {
            // The section is captured by value because the function runs long after this call has
            // returned. Without a panel the view does nothing and the window is shown as it is.
            return { name, "song", [tab] (MainComponent& main)
                     {
                         if (auto* panel = main.getAIPanel())
                             panel->selectAssistantTab (tab);
                     } };
        }

        /** A view of the docked Chat section, staged on its panel. */
        UiView chat (const char* name, std::function<void (AIPanelComponent&, MainComponent&)> stage)
        {
            // Chat is selected before the stage function runs, and the function gets the panel by
            // reference. Stage functions used through here therefore need no null check of their
            // own; those listed directly in views() do.
            return { name, "song", [stage] (MainComponent& main)
                     {
                         if (auto* panel = main.getAIPanel())
                         {
                             panel->selectAssistantTab (AIPanelComponent::AssistantTab::Chat);
                             stage (*panel, main);
                         }
                     } };
        }

        // Shows one message of each role the view covers, closed by a usage line. The opening
        // reply is a text of 31 characters repeated 2000 times, 62000 in all; shortening it could
        // bring the transcript back under its limit and lose the trim marker.
        void stageTranscript (AIPanelComponent& panel, MainComponent&)
        {
            // A long first reply pushes the transcript over its limit, so the trim marker heads it
            // (above the part the shot shows).
            panel.addChatMessage ("assistant", juce::String::repeatedString ("Bar by bar notes on the verse. ", 2000));
            panel.addChatMessage ("user", "Write a calm piano intro in D major, 8 bars.");
            panel.addChatMessage ("assistant", "Added an 8-bar intro to the Piano track: D - Bm - G - A, soft dynamics.");
            panel.addChatMessage ("tool", "add_notes: 42 notes on track 1");
            panel.addChatMessage ("system", "Tempo set to 84 BPM.");
            panel.addChatMessage ("warning", "Two notes were outside the piano's range and were moved an octave.");
            panel.addChatMessage ("error", "The Strings track has no instrument.");
            panel.addChatMessage ("note", "Edits apply to the active tab only.");
            panel.addChatMessage ("user", "Now add a cello line under it.");
            // The three counts passed with this usage are zero, so the figures come from the usage
            // alone: a cost of 12 units, and 38 left of 50 in the five-hour fields.
            AIUsageInfo usage;
            usage.costUnits = 12.0;
            usage.fiveHoursRemaining = 38;
            usage.fiveHoursLimit = 50;
            panel.appendTokenUsageSummary (0, 0, 0, usage);
        }

        // Stops a reply halfway: the message is begun and filled but never ended, and its text
        // breaks off after "Cello:". The message has to be begun before status, reasoning and text
        // are added, since those belong to the reply in progress.
        void stageStreaming (AIPanelComponent& panel, MainComponent&)
        {
            panel.addChatMessage ("user", "Arrange the chorus for strings and add a counter-melody.");
            panel.beginStreamingAssistantMessage();
            panel.updateStreamingStatus ("Connecting to model...");
            AIPanelViewStaging::showRunningRequest (panel);
            panel.appendStreamingReasoningText ("The chorus sits in bars 17-24 in G major. Violins take the melody an octave up, "
                                                "violas and cellos hold the chord tones; the counter-melody moves in contrary "
                                                "motion against the tune.");
            panel.appendStreamingAssistantText ("I'll split the chorus across the string section:\n- Violin I: melody, octave up\n- Cello: ");
            // Asks for the drawing directly, so that the picture does not depend on when the panel
            // would next redraw the pieces appended above.
            panel.renderStreamingTranscript();
        }

        // Result numbers go straight to the menu's handler, so these steps need no open menu and
        // no click. The one menu that does open comes last and stays up for the picture, listing
        // what the steps before it left behind.
        void stageSessionMenu (AIPanelComponent& panel, MainComponent& main)
        {
            panel.addChatMessage ("user", "Sketch a bossa nova groove.");
            panel.handleSessionMenuResult (1);
            panel.addChatMessage ("user", "Make the drums busier.");
            panel.handleSessionMenuResult (1);
            panel.handleSessionMenuResult (101);
            // The menu opens inside the main window, so that the window's snapshot holds it.
            panel.showSessionMenu (&main);
        }
    }

    namespace
    {
        /** Makes the Claude Code agent look installed: a stand-in "claude" program first on the
            search path, found by a fresh search. Cursor Agent stays missing. */
        void stageInstalledClaudeCode()
        {
            const auto bin = AppBrand::appDataRoot().getChildFile ("view-bin");
            bin.createDirectory();
            const auto program = bin.getChildFile ("claude");
            // The script does nothing but exit with success. It is rewritten on each call, and
            // without the execute permission set below a search of the path would not count it as
            // a program.
            program.replaceWithText ("#!/bin/sh\nexit 0\n");
            program.setExecutePermission (true);
            // The folder goes in front of the old path, so this "claude" wins over one that is
            // really installed. The change applies to the whole process and is not undone: later
            // views and child processes see it too, and a second call puts the folder in front
            // once more.
            const auto path = juce::SystemStats::getEnvironmentVariable ("PATH", {});
            ::setenv ("PATH", (bin.getFullPathName() + ":" + path).toRawUTF8(), 1);
            // Both searches run after the path has changed. An answer kept from an earlier search
            // would not know the new folder.
            AISuggestionEngine::isLocalClaudeCliAvailable (true);
            AISuggestionEngine::isLocalCursorCliAvailable (true);
        }

        /** A strip over the main window's left part with the composer as it looks in each of the
            five modes, top to bottom. It deletes itself with the main window. */
        class ModeStrip : public juce::ImageComponent,
                          private juce::ComponentListener
        {
        public:
            // The strip registers as a listener before it becomes a child, as that notice is what
            // later frees it. Its bounds equal the picture's size, so the placement flags neither
            // scale nor shift the picture.
            ModeStrip (MainComponent& main, const juce::Image& picture) : owner (main)
            {
                setImage (picture, juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yTop);
                owner.addComponentListener (this);
                owner.addAndMakeVisible (this);
                setBounds (0, 0, picture.getWidth(), picture.getHeight());
            }

        private:
            // JUCE calls this from the destructor of the Component base, when the MainComponent
            // part of the owner is already gone, so the calls below use Component methods alone.
            // The strip must stop listening and leave its parent before the delete, which comes
            // last because no member may be touched after it.
            void componentBeingDeleted (juce::Component&) override
            {
                owner.removeComponentListener (this);
                owner.removeChildComponent (this);
                delete this;
            }

            // Stays valid for the strip's whole life, because the strip deletes itself while the
            // owner is being destroyed.
            MainComponent& owner;
        };

        // Takes a picture of the composer in one mode after another and stacks the five into one
        // image, since the live panel can show a single mode at a time.
        void stageModes (AIPanelComponent& panel, MainComponent& main)
        {
            auto* prompt = panel.findChildWithID ("promptEditor");
            auto* mode = panel.findChildWithID ("modeButton");
            // Both children are found by their component IDs. If either ID is changed in the
            // panel, the view shows the plain chat without a strip.
            if (prompt == nullptr || mode == nullptr)
                return;

            // The smallest rectangle around the prompt and the mode button, widened by 4 on each
            // side. Both are direct children of the panel, so the rectangle is in the panel's
            // coordinates, as the snapshot below needs.
            const auto composer = prompt->getBounds().getUnion (mode->getBounds()).expanded (4);
            const int modes[] = { AIPanelComponent::autoMode, AIPanelComponent::composeMode, AIPanelComponent::arrangeMode,
                                  AIPanelComponent::analyzeMode, AIPanelComponent::chatMode };
            // Room for five pictures and four gaps of 2. With a composer 100 high that is 508: the
            // pictures start at 0, 102, 204, 306 and 408, and the last ends exactly at the bottom.
            // The 5 and the 4 have to follow the number of modes in the array.
            juce::Image strip (juce::Image::ARGB, composer.getWidth(), composer.getHeight() * 5 + 4 * 2, true);
            {
                // The inner block ends the Graphics before the image is handed to the strip, so
                // that all drawing into it is finished by then.
                juce::Graphics g (strip);
                g.fillAll (juce::Colours::black);
                int y = 0;
                for (auto id : modes)
                {
                    // The mode is set through the menu's own handler before the snapshot, so the
                    // composer is drawn as it looks after a real choice. The scale of 1.0 keeps
                    // the snapshot in the units the strip's height was worked out in.
                    panel.handleModeMenuResult (id);
                    g.drawImageAt (panel.createComponentSnapshot (composer, true, 1.0f), 0, y);
                    y += composer.getHeight() + 2;
                }
            }
            // The loop ends in Chat mode; this puts the live composer back to Auto.
            panel.handleModeMenuResult (AIPanelComponent::autoMode);
            // No pointer is kept, because the strip belongs to itself: it is freed when the main
            // window goes. Adding it as a child does not pass ownership to the window.
            new ModeStrip (main, strip);
        }

        /** A file of `size` bytes in the data folder's "view-attachments", made for a view. */
        juce::File viewFile (const juce::String& name, const juce::String& text, juce::int64 size = 0)
        {
            const auto folder = AppBrand::appDataRoot().getChildFile ("view-attachments");
            folder.createDirectory();
            const auto file = folder.getChildFile (name);
            // Overwrites what an earlier run left, so a file that was stretched then starts again
            // from its text.
            file.replaceWithText (text);
            // The stretch writes a single zero byte at the last position and leaves the text at
            // the front: 13 * 1024 * 1024 is 13631488 bytes, so the byte goes to position
            // 13631487. A size smaller than the text would not shorten the file, and 0 leaves the
            // text alone. The block closes the stream before the file is returned.
            if (size > 0)
            {
                juce::FileOutputStream out (file);
                if (out.openedOk() && out.setPosition (size - 1))
                    out.writeByte (0);
            }
            return file;
        }

        void stageAttachMenu (AIPanelComponent& panel, MainComponent& main)
        {
            // The files hold just a few letters whatever their extension says, so this view
            // depends on their names and not on real MIDI or image content. They are attached
            // first, so that the menu opens on a panel that already has them.
            panel.addPendingAttachments ({ viewFile ("chorus-notes.txt", "Chorus: lift the strings an octave."),
                                           viewFile ("bassline-reference.mid", "MThd"),
                                           viewFile ("mixer-screenshot.png", "PNG") });
            // The menu opens inside the main window, so that the window's snapshot holds it.
            panel.showAttachMenu (&main);
        }

        /** Chooses `names` in the list of the open attach box once its folder has been read, as
            clicks with Ctrl held do; gives up after `triesLeft` looks. */
        void chooseInTheAttachBox (juce::StringArray names, int triesLeft)
        {
            // Looks through the top-level windows for a file chooser box and takes a list found
            // two levels below its content, so a change in how JUCE nests that box would leave
            // this null. No window, no box and no list all end the same way and lead to another
            // try.
            juce::ListBox* list = nullptr;
            for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0 && list == nullptr;)
                if (auto* box = dynamic_cast<juce::FileChooserDialogBox*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                    if (auto* content = box->getContentComponent())
                        for (auto* part : content->getChildren())
                            for (auto* child : part->getChildren())
                                if (auto* found = dynamic_cast<juce::ListBox*> (child))
                                    list = found;

            auto* model = list != nullptr ? list->getModel() : nullptr;
            juce::Array<int> rows;
            for (int row = 0; model != nullptr && row < model->getNumRows(); ++row)
                if (names.contains (model->getNameForRow (row)))
                    rows.add (row);
            // One test covers the whole wait: a box that is not open, a folder still being read
            // and one read in part all give too few rows. With three names and two found so far,
            // nothing is selected yet and the search starts over later.
            if (rows.size() < names.size())
            {
                // The wait goes through the message loop, because the box and its folder listing
                // need that loop to get on. The names are captured by value since this call ends
                // before the next look. Starting from 100, the looks go on for about five seconds,
                // and after the last one the box stays without a selection.
                if (triesLeft > 0)
                    juce::Timer::callAfterDelay (50, [names, triesLeft] { chooseInTheAttachBox (names, triesLeft - 1); });
                return;
            }
            // The list may not have heard of the rows its folder read yet.
            list->updateContent();
            // The third argument clears the earlier selection. It is true for the first row alone,
            // so the later rows are added to it; true throughout would leave just the last row
            // selected.
            for (auto row : rows)
                list->selectRow (row, false, row == rows.getFirst());
        }

        void stageAttachBox (AIPanelComponent& panel, MainComponent&)
        {
            // The box opens in the home folder (the shooting script's own).
            const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
            // Written before the box opens, so that its first reading of the folder finds them.
            // Files of the same names in the home folder are overwritten. "lyrics.txt" is not
            // among the names chosen below, so the picture shows an unselected file next to the
            // selected ones.
            for (auto* name : { "bassline-reference.mid", "chorus-notes.txt", "lyrics.txt", "mixer-screenshot.png" })
                home.getChildFile (name).replaceWithText (name);
            panel.launchAttachChooser();
            // The launch returns while the box is still coming up, which is why the choice is made
            // by repeated looks and not directly here.
            chooseInTheAttachBox ({ "bassline-reference.mid", "chorus-notes.txt", "mixer-screenshot.png" }, 100);
        }

        void stageAttachmentWarnings (AIPanelComponent& panel, MainComponent&)
        {
            // One plain file and four that are awkward in different ways: 13 MiB in size, a text
            // of 600000 characters (6 repeated 100000 times), a .mid without MIDI content, and a
            // text that gets a zero byte below.
            panel.addPendingAttachments ({ viewFile ("lyrics.txt", "Verse one"),
                                           viewFile ("full-mix-master.png", "PNG", 13 * 1024 * 1024),
                                           viewFile ("session-notes.txt", juce::String::repeatedString ("notes ", 100000)),
                                           viewFile ("broken-take.mid", "not a MIDI file"),
                                           viewFile ("plugin-state.txt", "") });
            // Changed after it was attached, when it was still an empty text file. The call relies
            // on that file being the last pending one, so it has to stay last in the list above.
            // The length 10 is given because the text contains a zero byte, at which a plain C
            // string would end: 5 + 1 + 4.
            panel.getPendingAttachments().back().replaceWithData ("state\0data", 10);
            // Runs after the bytes were replaced, so that it meets the file with the zero byte in
            // it and not the empty one that was attached.
            panel.collectAttachmentsForRequest();
            panel.addChatMessage ("user", "Use my lyrics and the mix screenshot for the chorus.");
        }

        void stageComposeProgress (AIPanelComponent& panel, MainComponent& main)
        {
            const auto& song = main.getProject();
            panel.addChatMessage ("user", "Compose a 16-bar cinematic intro with strings and timpani.");
            // The scope text is built from a copy of the project narrowed to the active tab, so
            // what it says follows the song that is loaded and is not fixed here.
            panel.addChatMessage ("system", AssistantRequestTexts::buildComposeScopeMessage (
                                                ActiveTabScope::makeActiveTabScopedProject (song, song.getActiveTabTrackIndices())));
            panel.beginStreamingAssistantMessage();
            AIPanelViewStaging::showBusyButton (panel);
            // Fixed figures in place of a real clock and counter, so the progress line reads the
            // same however long the staging takes.
            panel.updateStreamingStatus (ConversationRules::composeProgressLine (7400.0, 12340));
            panel.renderStreamingTranscript();
        }

        // Feeds a finished outcome to the handler that real replies go through. A message has to
        // be begun and the request marked as running first, so that the handler finds the state a
        // reply normally arrives in.
        void stageToolReply (AIPanelComponent& panel, MainComponent&)
        {
            panel.addChatMessage ("user", "Make it a bit faster and tell me what you changed.");
            panel.beginStreamingAssistantMessage();
            AIPanelViewStaging::showRunningRequest (panel);

            ConversationToolChatOutcome outcome;
            outcome.promptText = "Make it a bit faster and tell me what you changed.";
            // The text carries the tool call as a JSON block between two sentences, and the same
            // call is also in toolCalls. The two have to name the same tool and tempo, or the
            // words shown would not match the edit.
            outcome.reply.content = "I raised the tempo so the groove pushes forward.\n```json\n"
                                    "{\"name\": \"set_tempo\", \"arguments\": {\"bpm\": 120}}\n```\n"
                                    "The drums and bass keep their pattern; only the tempo changed.";
            outcome.reply.toolCalls.push_back ({ "set_tempo", juce::JSON::parse ("{\"bpm\": 120}") });
            outcome.reply.promptTokens = 1830;
            outcome.reply.completionTokens = 214;
            // Has to stay the sum of the two counts above: 1830 + 214 = 2044.
            outcome.reply.totalTokens = 2044;
            outcome.reply.usage.costUnits = 3.0;
            panel.handleToolChatOutcome (outcome);
            // Comes after the outcome is handled, because the follow-up to drop is started there.
            AIPanelViewStaging::dropFollowUpStep (panel);
        }
    }

    namespace
    {
        /** Four cards: the third playing its preview, the fourth applied, the transcript scrolled
            so that the last line shown is the one under the applied card. */
        void stageCards (AIPanelComponent& panel, MainComponent&)
        {
            // Four calls give the candidates 0 to 3, lettered A to D. The calls below count from
            // 0, so 3 is Candidate D and 2 is Candidate C.
            for (int i = 0; i < 4; ++i)
                panel.debugStageDemoCandidate();
            // Applying ends a preview, so the preview starts last.
            panel.applyCandidateToProject (3);
            panel.previewCandidate (2);

            if (auto* transcript = dynamic_cast<juce::TextEditor*> (panel.findChildWithID ("chatDisplay")))
            {
                // The search text repeats the panel's own message in both languages, so a change
                // to that wording has to be made here too. When it is not found, indexOf gives -1
                // and the limit below turns that into 0, the top of the transcript.
                const auto applied = transcript->getText().indexOf ("Candidate D" + L10n::text (" was applied", " を曲のトラックに適用"));
                // Going to the top first fixes the direction of the scroll. From there the editor
                // moves down just far enough to show the caret, which puts the line at the bottom
                // edge; from below, it would end at the top edge.
                transcript->setCaretPosition (0);
                transcript->setCaretPosition (juce::jmax (0, applied));
            }
        }

        /** An offline continuation that asks for a tempo and a key: its card says what Apply
            changes of the song. */
        void stageOfflineContinuation (AIPanelComponent& panel, MainComponent& main)
        {
            const auto prompt = L10n::text ("Continue at 90 BPM in D minor", "テンポ90、Dマイナーで続けて");
            panel.addChatMessage ("user", prompt);
            const auto& song = main.getProject();
            const AISuggestionEngine engine;
            const auto result = engine.buildOfflineFallbackSuggestionResult (
                prompt, ActiveTabScope::makeActiveTabScopedProject (song, song.getActiveTabTrackIndices()), SuggestionFormat::laneScore, {});
            // The error text is shown as a warning although the result is used: here it goes along
            // with suggestions that are staged as a card next.
            panel.addChatMessage ("warning", result.error);
            juce::var summary;
            panel.stageComposeCandidate (result, summary, {}, false, false);
        }

        /** A bass line written again as an edit in place: its card says how many clips Apply removes. */
        void stageEditInPlaceCard (AIPanelComponent& panel, MainComponent&)
        {
            panel.addChatMessage ("user", L10n::text ("Fix the wrong notes in the bass", "ベースの弾き間違いを直して"));
            AISuggestionResult rewrite;
            rewrite.declaredIntent = "edit_in_place";
            // The clip comes before its notes. It is 7680 ticks long, four steps of 1920, with a
            // note of 400 ticks at the start of each; the last runs from 5760 to 6160 and so stays
            // inside the clip.
            rewrite.suggestions.push_back ({ "ADD_CLIP", juce::JSON::parse (R"({"startTick":0,"lengthTick":7680})"), "Bass", {} });
            rewrite.suggestions.push_back ({ "ADD_NOTES", juce::JSON::parse (R"({"notes":[{"pitch":36,"startTick":0,"durationTick":400},)"
                                                                             R"({"pitch":33,"startTick":1920,"durationTick":400},)"
                                                                             R"({"pitch":29,"startTick":3840,"durationTick":400},)"
                                                                             R"({"pitch":31,"startTick":5760,"durationTick":400}]})"),
                                             "Bass", {} });
            juce::var summary;
            // The fourth argument is true here, while the other views that stage a candidate pass
            // false. Together with the declared intent it marks the result as an edit of what is
            // already there.
            panel.stageComposeCandidate (rewrite, summary, {}, true, false);
        }

        /** An applied card's summary, then a result that would drop notes and is reverted. */
        void stageApplyMessages (AIPanelComponent& panel, MainComponent&)
        {
            panel.debugStageDemoCandidate();
            panel.applyCandidateToProject (0);

            panel.addChatMessage ("user", "Thin out the melody to one note.");
            AISuggestionResult thinner;
            // A single note of 480 ticks replaces the notes of track 1. Against the melody already
            // there that is a large loss, which is what makes the result one to revert.
            thinner.suggestions.push_back ({ "REPLACE_NOTES", juce::JSON::parse (R"({"notes":[{"pitch":64,"startTick":0,"durationTick":480}]})"),
                                             "1", {} });
            juce::var summary;
            panel.stageComposeCandidate (thinner, summary, {}, false, false);
            // Picks the card staged just before by taking the last index, so it does not matter
            // whether the first card is still in the list: the index is 1 with it and 0 without
            // it.
            panel.applyCandidateToProject ((int) panel.getPendingCandidates().size() - 1);
        }

        /** Four tabs, the second active, searched for "bass": a tab of that name and the two
            whose tracks include the Bass are listed, the fourth is filtered out. */
        void stageTabList (MainComponent& main)
        {
            // Takes the main window because it creates tabs there, and so has to check for the
            // panel itself.
            auto* panel = main.getAIPanel();
            if (panel == nullptr)
                return;
            main.createNewTab ("Chorus Sketch");
            main.createNewTab ("Bass Ideas");
            // Comes after both tabs are created, so that the second tab ends up active whatever
            // creating a tab does to the active one.
            main.switchToTab (1);
            panel->selectAssistantTab (AIPanelComponent::AssistantTab::TrackList);
            // The true sends the change notice, as typing would. JUCE delivers that notice through
            // the message loop, so the list is also refreshed directly below, with the search text
            // already in place.
            if (auto* search = dynamic_cast<juce::TextEditor*> (panel->findChildWithID ("tabSearchEditor")))
                search->setText ("bass", true);
            panel->refreshTrackTabList();
        }

        /** The Sounds section shown (its first refresh done); its browser, or null. */
        InstrumentBrowserComponent* showSounds (MainComponent& main)
        {
            // Null has two causes: the window has no panel, or the section holds no child with
            // this ID and type. Callers have to check before they use the result.
            auto* panel = main.getAIPanel();
            if (panel == nullptr)
                return nullptr;
            panel->selectAssistantTab (AIPanelComponent::AssistantTab::Instruments);
            return dynamic_cast<InstrumentBrowserComponent*> (panel->findChildWithID ("instrumentBrowser"));
        }

        /** A picture standing in for the one the plug-in's editor leaves when it is first shown. */
        void writeEditorThumbnail (const juce::File& file)
        {
            juce::Image picture (juce::Image::RGB, 216, 132, true);
            {
                juce::Graphics g (picture);
                g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff2c3e57), 0.0f, juce::Colour (0xff131a24), 132.0f));
                g.fillAll();
                juce::Path wave;
                for (int x = 0; x <= 216; x += 2)
                {
                    // Two full sine waves across the width, around the middle of the picture at
                    // 66. The curve starts at 66, reaches 32 near x = 27, is back at 66 at x = 54
                    // and dips to 100 near x = 81, so it keeps 32 clear of the upper and lower
                    // edges.
                    const auto y = 66.0f - 34.0f * std::sin ((float) x / 216.0f * juce::MathConstants<float>::twoPi * 2.0f);
                    x == 0 ? wave.startNewSubPath (0.0f, y) : wave.lineTo ((float) x, y);
                }
                g.setColour (juce::Colour (0xff7cc4ff));
                g.strokePath (wave, juce::PathStrokeType (4.0f));
            }
            InstrumentThumbnail::writePng (InstrumentThumbnail::scaledForThumbnail (picture), file);
        }

        /** The fixture instrument known, with a thumbnail, on the first track; the mouse rests on
            its row, which shows Apply. */
        void stageSoundsHover (MainComponent& main)
        {
            // Without the plug-in (a scan that failed), the mouse rests on the first sound instead.
            juce::PluginDescription description;
            if (main.getPluginHost().resolvePluginDescription (UiViews::inputFile().getFullPathName(), description, {}))
            {
                main.getPluginHost().knownPluginList.addType (description);
                // Written before the Sounds section is shown, so that its first refresh can
                // already find the picture. The file is looked up by the plug-in's name, which
                // therefore has to be the resolved one.
                writeEditorThumbnail (InstrumentBrowserComponent::thumbnailFileFor (description.name));
            }
            main.setSelectedTrackIndex (0);

            auto* browser = showSounds (main);
            if (browser == nullptr)
                return;
            // The first row with an item is kept as a fallback, and a row with the plug-in's name
            // replaces it. If rows 1 and 2 hold items and row 2 is the plug-in, the value goes
            // from -1 to 1 to 2. Rows without an item are passed over, and a list without items
            // leaves -1.
            int hovered = -1;
            for (int i = 0; i < (int) browser->getRows().size(); ++i)
                if (const auto* item = browser->itemForRow (i); item != nullptr && (hovered < 0 || item->name == description.name))
                    hovered = i;
            browser->setHoverRow (hovered);
        }
    }

    namespace
    {
        // Makes one history entry in memory. The suggestions are equal, empty actions, as just
        // their number differs between entries. The objects made with new are owned by the var
        // they are put in, which counts references and frees them.
        juce::var historyEntry (int secondsAgo, const char* prompt, const char* model, const char* mode, const char* format,
                                const juce::var& summary, int suggestions)
        {
            juce::Array<juce::var> actions;
            for (int i = 0; i < suggestions; ++i)
            {
                auto* action = new juce::DynamicObject();
                action->setProperty ("action", "ADD_NOTES");
                action->setProperty ("trackId", "1");
                action->setProperty ("details", juce::var (new juce::DynamicObject()));
                actions.add (juce::var (action));
            }

            auto* entry = new juce::DynamicObject();
            entry->setProperty ("id", juce::Uuid().toString());
            // Counted back from now, so an entry has the same age whenever the view is staged: 42
            // is 42 seconds ago and 25 * 60 is 25 minutes ago.
            entry->setProperty ("timestamp", (juce::Time::getCurrentTime() - juce::RelativeTime::seconds (secondsAgo)).toISO8601 (true));
            // The prompt is read as UTF-8, which one entry in stageHistory needs because its text
            // is written as escaped bytes.
            entry->setProperty ("prompt", juce::String::fromUTF8 (prompt));
            entry->setProperty ("mode", mode);
            entry->setProperty ("model", model);
            entry->setProperty ("format", format);
            entry->setProperty ("suggestions", actions);
            entry->setProperty ("applySummary", summary);
            entry->setProperty ("backupFile", "");
            return juce::var (entry);
        }

        // Describes a result that is staged but not applied. The totals are worked out from the
        // added counts as if the song already had 3 tracks and 120 notes: 2 tracks and 188 notes
        // added give totals of 5 and 308.
        juce::var stagedSummary (int tracks, int clips, int notes)
        {
            auto* summary = new juce::DynamicObject();
            summary->setProperty ("staged", true);
            summary->setProperty ("applied", 0);
            summary->setProperty ("addedTracks", tracks);
            summary->setProperty ("addedClips", clips);
            summary->setProperty ("addedNotes", notes);
            summary->setProperty ("totalTracks", tracks + 3);
            summary->setProperty ("totalNotes", notes + 120);
            return juce::var (summary);
        }

        void stageHistory (AIPanelComponent& panel, MainComponent&)
        {
            // Selected before the entries are set, so that whatever the section loads when it is
            // shown is replaced by them and does not replace them.
            panel.selectAssistantTab (AIPanelComponent::AssistantTab::History);
            // Runs from the newest entry to the oldest, 42 seconds to 45 days, so the ages cover
            // seconds, minutes, hours and days. The second entry is the one showHistory selects;
            // it has a prompt of two lines, a summary and six suggestions. The chat entries have
            // neither summary nor suggestions.
            AIPanelViewStaging::showHistory (panel, {
                historyEntry (42, "Make the chorus hit harder: louder drums, a brighter lead.", "local/codex-app-server", "chat", "markdown_kv", {}, 0),
                historyEntry (25 * 60, "Compose a 16-bar cinematic intro with strings and timpani,\nslow build, D minor.",
                              "vendor/deep", "compose", "lane_score", stagedSummary (2, 4, 188), 6),
                historyEntry (5 * 3600, "Put a warm pad on track 3 and lower the bass by 3 dB.", "openrouter/vendor/open", "chat", "markdown_kv", {}, 0),
                historyEntry (3 * 86400, "\xe3\x83\x94\xe3\x82\xa2\xe3\x83\x8e\xe3\x81\xae\xe3\x82\xa4\xe3\x83\xb3\xe3\x83\x88\xe3\x83\xad\xe3\x82\x92 8 \xe5\xb0\x8f\xe7\xaf\x80\xe3\x81\xa7\xe4\xbd\x9c\xe3\x81\xa3\xe3\x81\xa6\xe3\x80\x82",
                              "vendor/deep", "compose", "compact_pitch", stagedSummary (1, 1, 64), 2),
                historyEntry (45 * 86400, "A lo-fi loop with a lazy swing, vinyl crackle and a soft Rhodes.", "local/claude-cli/opus", "compose",
                              "markdown_blueprint", stagedSummary (4, 4, 412), 9),
            });
        }

        // Writes the whole report as chat messages. No tool runs and no plug-in is loaded, so the
        // view works without the plug-in it names.
        void stageChangeVstReport (AIPanelComponent& panel, MainComponent&)
        {
            panel.addChatMessage ("user", "Put Fixture Sine Synth with the Warm Pad program on every track.");
            panel.addChatMessage ("tool", "change_vst(trackId: all, pluginName: Fixture Sine Synth, program: Warm Pad)");
            panel.addChatMessage ("system", "Track 2 already uses Fixture Sine Synth.");
            panel.addChatMessage ("system", "Assigning Fixture Sine Synth (VST3, program: Warm Pad) to track 1, 3.");
            panel.addChatMessage ("system", L10n::withSuffix ("VST loaded on track ", "VSTをロードしました: トラック ", "1 (Fixture Sine Synth: Warm Pad)"));
            // JUCE's plain text constructor expects ASCII, so the Japanese goes through fromUTF8.
            // The English is wrapped as well, because both sides of the choice need the same type.
            panel.addChatMessage ("system", L10n::isJapanese()
                                                ? juce::String::fromUTF8 ("トラック3: Fixture Sine Synth のロードに失敗しました（内蔵シンセに戻しました）。")
                                                : juce::String ("Track 3: Fixture Sine Synth failed to load (reverted to Built-in Synth)."));
        }

        void stageDeleteConfirm (AIPanelComponent& panel, MainComponent&)
        {
            panel.addChatMessage ("user", "Delete the second track.");
            panel.addChatMessage ("tool", "delete_track(trackId: 2)");
            // The two lines above are written by hand, but this goes through the panel's own
            // delete tool, so what appears next comes from the panel. The ID is passed as text, in
            // the form a tool call would carry it.
            panel.executeDeleteTrackTool (juce::JSON::parse (R"({"trackId":"2"})"));
        }
    }

    // Makes a new list on each call. The functions run later, on the window their caller passes
    // in, so they must not hold on to anything local to this call. Views that need the main window
    // itself, or a section other than Chat with extra staging, are written out in full. Just
    // "assistant-sounds-hover" asks for "song+synth", since it resolves a plug-in.
    std::vector<UiView> views()
    {
        using Tab = AIPanelComponent::AssistantTab;
        return {
            section ("assistant-chat", Tab::Chat),
            section ("assistant-templates", Tab::Templates),
            { "assistant-history", "song", [] (MainComponent& main)
              {
                  if (auto* panel = main.getAIPanel())
                      stageHistory (*panel, main);
              } },
            { "assistant-tracks", "song", stageTabList },
            section ("assistant-sounds", Tab::Instruments),
            { "assistant-mode-menu", "song", [] (MainComponent& main)
              {
                  // The menu opens inside the main window, so that the window's snapshot holds it.
                  if (auto* panel = main.getAIPanel())
                      panel->showModeMenu (&main);
              } },
            { "assistant-detached", "song", [] (MainComponent& main) { main.toggleAIPanelDetached(); } },
            { "assistant-narrow", "song", [] (MainComponent& main) { main.setAIPanelWidth (320); } },
            chat ("assistant-transcript", stageTranscript),
            chat ("assistant-streaming", stageStreaming),
            chat ("assistant-session-menu", stageSessionMenu),
            chat ("assistant-model-menu", [] (AIPanelComponent& panel, MainComponent& main)
            {
                // Comes before the models are asked for and the menu is built, so that both find
                // the program on the path.
                stageInstalledClaudeCode();
                // The menu opens inside the main window once the catalogue is there, or after a
                // second without it (a service that does not answer), whichever comes first.
                auto opened = std::make_shared<bool> (false);
                // Up to three callers hold this function: the direct call, the fetch and the
                // timer. They share one flag through the shared pointer, so the first to arrive
                // opens the menu and the rest return. The SafePointers turn null if the window
                // closes before a late caller arrives.
                auto open = [opened, safePanel = juce::Component::SafePointer<AIPanelComponent> (&panel),
                             safeMain = juce::Component::SafePointer<MainComponent> (&main)]
                {
                    if (*opened || safePanel == nullptr || safeMain == nullptr)
                        return;
                    *opened = true;
                    safePanel->showModelSelectorPopup (safeMain.getComponent());
                };
                if (main.getAuthManager().hasModelCache())
                    open();
                // Requested even when a cache was there; the menu is open by then and the callback
                // finds the flag set. The callback ignores the success value, so a fetch that
                // fails quickly opens the menu without waiting for the timer.
                main.getAuthManager().fetchModelsAsync ([open] (bool) { open(); });
                juce::Timer::callAfterDelay (1000, open);
            }),
            chat ("assistant-custom-model", [] (AIPanelComponent& panel, MainComponent&)
            {
                AIPanelViewStaging::showRefusedCustomModel (panel);
            }),
            chat ("assistant-effort-menu", [] (AIPanelComponent& panel, MainComponent& main)
            {
                panel.showReasoningEffortPopup (&main);
            }),
            chat ("assistant-modes", stageModes),
            chat ("assistant-signed-out", [] (AIPanelComponent& panel, MainComponent&)
            {
                // A remote model without a key or an account: the account line asks to sign in.
                panel.setSelectedModel ("openai/gpt-5.6-sol");
                // Refreshed after the model is set, because what the account line asks for depends
                // on the chosen model.
                panel.updateAuthUi();
            }),
            chat ("assistant-busy", [] (AIPanelComponent& panel, MainComponent&)
            {
                panel.addChatMessage ("user", "Write a 16 bar lo-fi loop.");
                panel.beginStreamingAssistantMessage();
                panel.updateStreamingStatus ("Running local Codex composer...");
                // No text is appended to the reply, so its status line is all it shows while the
                // button is in its busy state.
                AIPanelViewStaging::showBusyButton (panel);
            }),
            chat ("assistant-attach-menu", stageAttachMenu),
            chat ("assistant-attach-box", stageAttachBox),
            chat ("assistant-attachment-warnings", stageAttachmentWarnings),
            chat ("assistant-compose-progress", stageComposeProgress),
            chat ("assistant-tool-reply", stageToolReply),
            chat ("assistant-cards", stageCards),
            chat ("assistant-busy-demo", [] (AIPanelComponent& panel, MainComponent&) { panel.debugStageBusyDemo(); }),
            chat ("assistant-apply-messages", stageApplyMessages),
            chat ("assistant-offline-card", stageOfflineContinuation),
            chat ("assistant-edit-card", stageEditInPlaceCard),
            { "assistant-sounds-search", "song", [] (MainComponent& main)
              {
                  // The true sends the change notice, so the browser filters its sounds as it
                  // would for typed text. Without it the box would say "bass" above an unfiltered
                  // list.
                  if (auto* browser = showSounds (main))
                      browser->getSearchBox().setText ("bass", true);
              } },
            { "assistant-sounds-hover", "song+synth", stageSoundsHover },
            chat ("assistant-tool-batch", [] (AIPanelComponent& panel, MainComponent&) { AIPanelViewStaging::runToolBatches (panel); }),
            section ("assistant-history-empty", Tab::History),
            chat ("assistant-change-vst-report", stageChangeVstReport),
            chat ("assistant-delete-confirm", stageDeleteConfirm),
        };
    }
}
