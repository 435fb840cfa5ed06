/*
 * Builds the list of named views that bring the assistant panel into a chosen state for a picture.
 * Each entry holds a name, the word "song" and a function run on the main window; many are made by
 * section() or chat(), which select a tab and do nothing when there is no panel. The stagers then
 * call the panel's own methods with sample messages, in the order a conversation would, and open
 * menus inside the main window. What they set up is not undone here, including the search path
 * that the model menu's view changes for the whole process.
 */
#include "main/UiViews.h"

#include "ai/AISuggestionEngine.h"
#include "app/foundation/AppBrand.h"
#include "app/foundation/L10n.h"
#include "assistant/AIPanelComponent.h"
#include "main/MainComponent.h"

#include <cstdlib>

/** What the view shots set inside the panel: a running request, which only the request
    pipeline starts otherwise. */
struct AIPanelViewStaging
{
    // Raises the busy flag and starts the indicator with no request behind them, so no reply will
    // arrive to end this state.
    static void showRunningRequest (AIPanelComponent& panel)
    {
        panel.requestBusy = true;
        panel.startRequestActivityIndicator();
    }

    // The button is refreshed last, after requestBusy is set. The streaming view calls
    // showRunningRequest() alone and skips this refresh.
    static void showBusyButton (AIPanelComponent& panel)
    {
        showRunningRequest (panel);
        panel.updateSendStopButton();
    }

    // Hands the dialog a refused entry together with its error text, so no check has to run first.
    // The sample entry contains a semicolon and spaces, which the message's list of allowed
    // characters leaves out.
    static void showRefusedCustomModel (AIPanelComponent& panel)
    {
        panel.showCliModelIdDialog ("local/claude-cli", "Claude Code", "claude", "claude-opus-5, claude-fable-5, opus", "opus; rm -rf",
                                    L10n::text ("A model ID may hold only letters, digits and . _ : @ / - "
                                                "(at most 128 characters). Nothing was saved.",
                                                "モデルIDに使えるのは英数字と . _ : @ / - だけです（128文字まで）。保存していません。"));
    }
};

namespace AssistantViews
{
    namespace
    {
        /** A view of the docked panel with one section shown. */
        UiView section (const char* name, AIPanelComponent::AssistantTab tab)
        {
            // The tab is captured by value because the function runs long after section() has
            // returned.
            return { name, "song", [tab] (MainComponent& main)
                     {
                         if (auto* panel = main.getAIPanel())
                             panel->selectAssistantTab (tab);
                     } };
        }

        /** A view of the docked Chat section, staged on its panel. */
        UiView chat (const char* name, std::function<void (AIPanelComponent&, MainComponent&)> stage)
        {
            return { name, "song", [stage] (MainComponent& main)
                     {
                         if (auto* panel = main.getAIPanel())
                         {
                             // The tab is selected before staging, so that messages and popups
                             // meet the Chat section already shown.
                             panel->selectAssistantTab (AIPanelComponent::AssistantTab::Chat);
                             stage (*panel, main);
                         }
                     } };
        }

        // Puts differently labelled messages into one transcript, from "user" and "tool" to
        // "warning" and "error". The opening reply is 31 characters repeated 2000 times, 62,000 in
        // all; if the transcript's limit were raised well past that, the trim marker would vanish
        // from this view.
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
            // Sample figures: 38 left of a limit of 50, and a cost of 12 units. The three plain
            // counts are passed as zero.
            AIUsageInfo usage;
            usage.costUnits = 12.0;
            usage.fiveHoursRemaining = 38;
            usage.fiveHoursLimit = 50;
            panel.appendTokenUsageSummary (0, 0, 0, usage);
        }

        void stageStreaming (AIPanelComponent& panel, MainComponent&)
        {
            panel.addChatMessage ("user", "Arrange the chorus for strings and add a counter-melody.");
            // Comes before the status and append calls, which fill the message begun here.
            panel.beginStreamingAssistantMessage();
            panel.updateStreamingStatus ("Connecting to model...");
            AIPanelViewStaging::showRunningRequest (panel);
            panel.appendStreamingReasoningText ("The chorus sits in bars 17-24 in G major. Violins take the melody an octave up, "
                                                "violas and cellos hold the chord tones; the counter-melody moves in contrary "
                                                "motion against the tune.");
            // The text breaks off after "Cello: " on purpose, so the picture shows a reply still
            // being written.
            panel.appendStreamingAssistantText ("I'll split the chorus across the string section:\n- Violin I: melody, octave up\n- Cello: ");
            // Renders directly after the appends, so the picture need not wait for a later refresh
            // to show them.
            panel.renderStreamingTranscript();
        }

        void stageSessionMenu (AIPanelComponent& panel, MainComponent& main)
        {
            panel.addChatMessage ("user", "Sketch a bossa nova groove.");
            // Menu results are fed in as if the items had been picked, so 1 and 101 must stay in
            // step with the ids that showSessionMenu() gives its items. A message goes in before
            // each 1, which gives both conversations some content.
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
            // The script does nothing but report success. It is written before the execute
            // permission is set, because the permission belongs to an existing file.
            program.replaceWithText ("#!/bin/sh\nexit 0\n");
            program.setExecutePermission (true);
            // The old path is kept behind the new folder, so other programs are still found while
            // this "claude" comes before one installed elsewhere.
            const auto path = juce::SystemStats::getEnvironmentVariable ("PATH", {});
            ::setenv ("PATH", (bin.getFullPathName() + ":" + path).toRawUTF8(), 1);
            // These searches must follow the change of PATH, or an earlier cached answer would
            // stand. Their results are dropped: the calls are made to refresh the cache that the
            // menu's checks read.
            AISuggestionEngine::isLocalClaudeCliAvailable (true);
            AISuggestionEngine::isLocalCursorCliAvailable (true);
        }

        /** A strip over the main window's left part with the composer as it looks in each of the
            five modes, top to bottom. It deletes itself with the main window. */
        class ModeStrip : public juce::ImageComponent,
                          private juce::ComponentListener
        {
        public:
            // Must be created with new, since it ends in delete this. Adding it as a child does
            // not pass ownership in JUCE, so the listener registered here is what frees it.
            ModeStrip (MainComponent& main, const juce::Image& picture) : owner (main)
            {
                setImage (picture, juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yTop);
                owner.addComponentListener (this);
                owner.addAndMakeVisible (this);
                // The bounds equal the picture's size, so it is drawn unscaled in the window's top
                // left corner.
                setBounds (0, 0, picture.getWidth(), picture.getHeight());
            }

        private:
            void componentBeingDeleted (juce::Component&) override
            {
                // Runs from the Component destructor, when MainComponent's own part is already
                // gone, so nothing but Component's functions may be called on owner. The strip
                // takes itself off both lists before the delete, which must stay last because no
                // member may be touched after it.
                owner.removeComponentListener (this);
                owner.removeChildComponent (this);
                delete this;
            }

            MainComponent& owner;
        };

        // Photographs the composer once per mode and stacks the pictures, since the panel can show
        // one mode at a time.
        void stageModes (AIPanelComponent& panel, MainComponent& main)
        {
            // findChildWithID() searches direct children, so both bounds are in the panel's
            // coordinates and can be joined and used for its snapshot. If either id changes in the
            // panel, this view quietly stages nothing.
            auto* prompt = panel.findChildWithID ("promptEditor");
            auto* mode = panel.findChildWithID ("modeButton");
            if (prompt == nullptr || mode == nullptr)
                return;

            // Measured once, in the mode active at the start, and reused for every row. A mode
            // that made the composer taller would be cut off at this rectangle.
            const auto composer = prompt->getBounds().getUnion (mode->getBounds()).expanded (4);
            const int modes[] = { AIPanelComponent::autoMode, AIPanelComponent::composeMode, AIPanelComponent::arrangeMode,
                                  AIPanelComponent::analyzeMode, AIPanelComponent::chatMode };
            // Five rows and four gaps of 2 pixels: a composer 100 high gives 508, with rows at 0,
            // 102, 204, 306 and 408. Another mode in the array means changing the 5 and the 4 as
            // well.
            juce::Image strip (juce::Image::ARGB, composer.getWidth(), composer.getHeight() * 5 + 4 * 2, true);
            {
                // The Graphics has its own block so that drawing has ended before the image is
                // handed on. The black fill stays visible in the gaps and separates the rows.
                juce::Graphics g (strip);
                g.fillAll (juce::Colours::black);
                int y = 0;
                for (auto id : modes)
                {
                    // The mode is switched before its snapshot is taken. Scale 1.0 keeps one pixel
                    // per unit, matching the step of y.
                    panel.handleModeMenuResult (id);
                    g.drawImageAt (panel.createComponentSnapshot (composer, true, 1.0f), 0, y);
                    y += composer.getHeight() + 2;
                }
            }
            // Leaves the live panel in auto mode instead of the last one photographed.
            panel.handleModeMenuResult (AIPanelComponent::autoMode);
            // No pointer is kept: the strip frees itself when the main window goes.
            new ModeStrip (main, strip);
        }
    }

    // Views that need the Chat tab go through chat(), which also checks the panel. An entry
    // written out in full leaves the tab as it is and must test getAIPanel() itself if it uses the
    // panel.
    std::vector<UiView> views()
    {
        using Tab = AIPanelComponent::AssistantTab;
        return {
            section ("assistant-chat", Tab::Chat),
            section ("assistant-templates", Tab::Templates),
            section ("assistant-history", Tab::History),
            section ("assistant-tracks", Tab::TrackList),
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
                // Comes before any path to open(), so the agent already looks installed when the
                // menu is built.
                stageInstalledClaudeCode();
                // The menu opens inside the main window once the catalogue is there, or after a
                // second without it (a service that does not answer), whichever comes first.
                auto opened = std::make_shared<bool> (false);
                // Up to three callers share this function, and the shared flag lets the first one
                // through. The flag lives on the heap because each caller holds its own copy of
                // the lambda; it is a plain bool, so the calls must all come on the message
                // thread. The safe pointers turn a late call into nothing once the panel or window
                // is gone.
                auto open = [opened, safePanel = juce::Component::SafePointer<AIPanelComponent> (&panel),
                             safeMain = juce::Component::SafePointer<MainComponent> (&main)]
                {
                    if (*opened || safePanel == nullptr || safeMain == nullptr)
                        return;
                    *opened = true;
                    safePanel->showModelSelectorPopup (safeMain.getComponent());
                };
                // With a cached catalogue the menu opens at once. The fetch below still runs, but
                // its callback then finds the flag set.
                if (main.getAuthManager().hasModelCache())
                    open();
                main.getAuthManager().fetchModelsAsync ([open] (bool) { open(); });
                // Opens the menu without the catalogue if the fetch has not called back within
                // 1000 milliseconds.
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
                // Follows the choice of model, because the account line depends on it. Nothing
                // here signs out or clears a stored key, so the view needs a profile that has
                // neither.
                panel.updateAuthUi();
            }),
            chat ("assistant-busy", [] (AIPanelComponent& panel, MainComponent&)
            {
                panel.addChatMessage ("user", "Write a 16 bar lo-fi loop.");
                panel.beginStreamingAssistantMessage();
                panel.updateStreamingStatus ("Running local Codex composer...");
                // Unlike the streaming view, this one adds no reply text and also refreshes the
                // send button, so the picture shows the wait before the first words.
                AIPanelViewStaging::showBusyButton (panel);
            }),
        };
    }
}
