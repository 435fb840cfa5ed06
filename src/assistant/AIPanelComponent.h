#pragma once

#include "ai/AIResults.h"
#include "ai/AISuggestionEngine.h"
#include "ai/account/AuthManager.h"
#include "assistant/ChatSessionStore.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class AssistantWelcomePane;
class FileBox;
struct AssistantEngineSetup;
struct ConversationJob;
struct ConversationComposeOutcome;
struct ConversationToolChatOutcome;
struct ComposeToolJob;
struct ComposeToolOutcome;
class SettingsFile;
class HistoryListModel;
class InstrumentBrowserComponent;
class EditGesture;
class MainComponent;
class MusicProject;
class TrackTabListModel;
namespace AIPanelLayout { struct Composer; }

/** The assistant panel: five sections (chat, templates, history, project tabs, sounds), the prompt
    box with its mode, model, effort, session and attachment buttons, and the account line. Docked
    at the right of the main window or in a window of its own; the same object moves between them.
    Several panels may exist at once, each with its own files and account registration.

    The class is spread over files by concern: construction, keys and the operations other
    subsystems call (AIPanelComponent.cpp), the controls' texts, looks and actions
    (AIPanelControls.cpp), layout and painting (AIPanelLayout.cpp), the prompt editor
    (AIPanelPromptEditor.cpp), and one file for each later concern (transcript, sessions, settings,
    requests, attachments, candidates, history, templates, tab list). Message thread only. */
class AIPanelComponent : public juce::Component,
                         public AuthManager::Listener,
                         public juce::KeyListener,
                         private juce::Timer
{
public:
    /** The panel's sections, in the order of their buttons. */
    enum class AssistantTab : juce::int32 { Chat = 0, Templates, History, TrackList, Instruments };

    /** The assistant modes, as held by the hidden mode selector. Every panel starts in Auto. */
    enum ModeId { composeMode = 1, analyzeMode = 2, autoMode = 3, arrangeMode = 4, chatMode = 5 };

    /** The prompt box: Return sends (onSubmit); Return with Shift, Ctrl or Alt inserts a line
        break (then onNewlineInserted). On this platform Ctrl plays the Command role: the Control
        rule wins, so Ctrl+Return breaks the line too. */
    class PromptEditor : public juce::TextEditor
    {
    public:
        std::function<void()> onSubmit;
        std::function<void()> onNewlineInserted;

        bool keyPressed (const juce::KeyPress& key) override;
        /** Draws the placeholder over as many lines as it needs, as typed text wraps: a long one
            (a missing agent and what to do) is read whole. */
        void paintOverChildren (juce::Graphics& g) override;

        /** The text shown while the box is empty and has no focus, in the panel's dim colour. */
        void setPlaceholder (const juce::String& text);
    };

    /** Draws the candidate cards over the transcript and takes their clicks; everywhere else the
        mouse reaches the transcript beneath. */
    class CandidateOverlay : public juce::Component,
                             public juce::Timer
    {
    public:
        explicit CandidateOverlay (AIPanelComponent& owner);
        void mouseMove (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        /** The wheel over a card scrolls the transcript beneath. */
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
        bool hitTest (int x, int y) override;
        void paint (juce::Graphics&) override;
        /** Every 66 ms: follows the transcript's scrolling (repaints when the first card moved) and
            the previews started or stopped elsewhere (the transport's own buttons). */
        void timerCallback() override;

    private:
        AIPanelComponent& panel;
        juce::Rectangle<int> lastCardBounds;
        juce::String lastPlayingTitle;   // the card whose preview played at the last tick
    };

    /** Where one card and its buttons lie, in the transcript's coordinates; all empty while the
        card's line is not in the transcript. */
    struct CandidateHitAreas
    {
        juce::Rectangle<int> card, play, addAsNewTab, apply;
    };

    /** The user-message bubbles behind the transparent transcript. */
    class TranscriptUnderlay : public juce::Component,
                               public juce::Timer
    {
    public:
        explicit TranscriptUnderlay (AIPanelComponent& owner);
        void paint (juce::Graphics&) override;
        /** Every 66 ms: repaints when the first bubble's anchor moved (the transcript scrolled). */
        void timerCallback() override;

        /** The transcript's text was replaced, its first `unchangedChars` characters as they were:
            bubbles measured inside them stay where they are. */
        void textReplaced (int unchangedChars);

    private:
        /** A bubble's top and bottom in the transcript's laid-out text, before scrolling. */
        struct Span { int top = 0, bottom = 0; };
        /** The bubbles of the user messages, measured again only when the text up to the last one
            changed or the layout did: a caret lookup walks the text from its start, too dear for
            every tick of a reply streaming after a long conversation. */
        const std::vector<Span>& measuredSpans();

        AIPanelComponent& panel;
        juce::Rectangle<int> lastAnchorBounds;
        std::vector<Span> spans;
        bool spansValid = false;
        std::array<int, 4> spansKey {};   // width, font height, ranges, last range's end
    };

    /** The spinner box under the transcript while a request runs. */
    class ProcessingIndicator : public juce::Component
    {
    public:
        explicit ProcessingIndicator (AIPanelComponent& owner);
        void paint (juce::Graphics&) override;
        /** The rows the status needs: one for a one-line status, else the title's and one per line
            (at most five). The box is laid out for them. */
        int rowCount() const;

    private:
        AIPanelComponent& panel;
    };

    struct PendingAiCandidate;
    struct AiTemplateEntry;
    struct PendingVstApply;

    explicit AIPanelComponent (MainComponent& owner);
    ~AIPanelComponent() override;

    //==============================================================================
    // Component, key, account and timer callbacks.
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    /** Space toggles playback unless an editable text field has the focus; while detached the
        main window's key bindings work here too. */
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;
    /** Keys of the prompt editor, before it sees them: the paste shortcut may attach files. */
    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;
    void authStateChanged() override;

    //==============================================================================
    // What other subsystems call.
    /** Replaces the prompt (without a change notification), focuses it with the caret at the end. */
    void setPromptText (const juce::String& text);
    /** Selects Compose; the mode-change handler has run when it returns. */
    void setComposeMode();
    /** Selects Auto (not Chat); the mode-change handler has run when it returns. */
    void setChatMode();
    void focusPromptEditor();
    void showInstrumentsTab();
    void showModelSelectorDialog();

    //==============================================================================
    // Sections and mode.
    /** Shows a section; choosing the shown one does nothing. */
    void selectAssistantTab (AssistantTab tab);
    AssistantTab getCurrentTab() const noexcept { return currentTab; }
    /** The mode id the hidden selector holds. */
    int getModeId() const;
    /** Opens the mode menu at the mode button; `menuParent`, when given, holds the menu as a child
        instead of a window of its own (the view shots use it). */
    void showModeMenu (juce::Component* menuParent = nullptr);
    /** What the mode menu does with its result: selects a chosen id with a notification. */
    void handleModeMenuResult (int result);

    //==============================================================================
    // Layout.
    /** Places the model and effort buttons in the composer's bottom-row area. */
    void layoutModelAndEffort (juce::Rectangle<int> area);
    /** Shows the welcome pane exactly while the Chat section shows an empty transcript. */
    void updateWelcomeVisibility();
    /** The prompt box height the current text wants: 82 up to 220. */
    int computePromptHeightForCurrentText() const;
    /** Follows the prompt text: a new height re-lays out the panel once, on a later turn. */
    void refreshPromptLayout();

    //==============================================================================
    // Settings and the model (assistant settings).
    /** A fresh view of the settings file, saving 200 ms after a change. */
    std::unique_ptr<SettingsFile> createSettingsFile() const;
    void loadSettings();
    void saveSettings();
    void updateModeUiState();
    void updateAuthUi();
    /** The prompt box's empty text says what a request will run: the mode's text when a model or
        agent answers, "Offline:" before it when the offline composer does, else why nothing can
        run and what to do. */
    void refreshPromptPlaceholder();
    /** What runs once the keyring answered for the stored API key: the account line and the
        prompt's empty text are brought up to date. */
    std::function<void()> refreshWhenKeyKnown();
    /** Opens the model menu at the model button; `menuParent` as for showModeMenu. */
    void showModelSelectorPopup (juce::Component* menuParent = nullptr);
    /** Selects a model (retired ids migrated, the Codex agent for an empty id); does not save. */
    void setSelectedModel (const juce::String& modelId);
    const juce::String& getSelectedModelId() const noexcept { return selectedModelId; }
    const juce::String& getReasoningEffort() const noexcept { return reasoningEffort; }
    void refreshModelSelectorBtnText();
    /** Asks for the model name a local agent is run with ("prefix/name"); a name the agent would
        refuse is shown again with a note and not saved. */
    void promptForCliModelId (const juce::String& prefix, const juce::String& title,
                              const juce::String& executable, const juce::String& examples);
    /** The reasoning-effort levels the selected model offers (possibly none). */
    juce::StringArray getReasoningEffortOptions() const;
    /** Opens the effort menu at the effort button; `menuParent` as for showModeMenu. */
    void showReasoningEffortPopup (juce::Component* menuParent = nullptr);
    /** Forces a locked model's effort, drops one the model does not offer, and shows the choice. */
    void refreshEffortSelectorBtn();

    //==============================================================================
    // Requests.
    void sendPrompt();
    /** Starts a request, or says in the transcript why not (then the prompt, the session and the
        pending files are untouched). A continuation of the assistant's own steps adds no user
        turn, takes no attachments and leaves the prompt editor alone. */
    void sendPromptText (const juce::String& prompt, bool isAgentContinuation);
    void cancelAIRequest();
    bool isRequestBusy() const noexcept { return requestBusy.load(); }
    int getRequestGeneration() const noexcept { return requestGeneration.load(); }
    /** The send button as Stop while a request runs, else as Send. */
    void updateSendStopButton();
    /** Runs `onConfirm` at once in the direct safety mode, else after the user chose Apply in a
        box; Cancel says so in the transcript. */
    void confirmDestructiveAiAction (const juce::String& title, const juce::String& message, std::function<void()> onConfirm);

    //==============================================================================
    // Request context: the texts a request carries (English whatever the interface language).
    /** The tool chat's system prompt for the current mode and `prompt`. */
    juce::String buildChatSystemPrompt (const juce::String& prompt) const;
    /** The active tab's tracks, mixer values and note ranges. */
    juce::String buildProjectAnalysisContext() const;
    /** The configured instruments and the plug-ins the model may choose. */
    juce::String buildAutoInstrumentContextPrompt() const;
    /** The reply language and the user's own instructions; empty when there are none. */
    juce::String buildEffectiveAiInstructions() const;
    /** What a request's engine takes from the settings and libraries now (the plug-in list is read
        first when none is known), with the credential's service address and the offline choice. */
    AssistantEngineSetup readEngineSetup (const juce::String& serverBaseUrl, bool offlineFallback) const;
    /** The active session's turns, without a last user turn that repeats `prompt`. */
    std::vector<AISuggestionEngine::ChatTurn> collectHistoryForRequest (const juce::String& prompt) const;

    //==============================================================================
    // Transcript.
    /** Appends one message with its role's prefix; records user and assistant texts that are not
        blank in the active session and, during a tool batch, collects system, error and warning
        texts for the next agent step. While a reply streams, the message goes before the reply. */
    void addChatMessage (const juce::String& role, const juce::String& text);
    /** Replaces the transcript; with `limit`, trims it to the display limit and shifts the
        user-message ranges with it. */
    void setChatDisplayTextLimited (const juce::String& text, bool limit);
    juce::String getTranscriptText() const { return chatDisplay.getText(); }
    /** The user messages still on display, as character ranges of the transcript. */
    const std::vector<juce::Range<int>>& getUserMessageRanges() const noexcept { return userMessageRanges; }
    /** Raised each time the transcript's text is replaced. */
    int getTranscriptRevision() const noexcept { return transcriptRevision; }

    //==============================================================================
    // The streamed reply: drawn on top of the transcript as it was when the reply began, and
    // recorded into the session that was active then.
    void beginStreamingAssistantMessage();
    void appendStreamingAssistantText (const juce::String& delta);
    void appendStreamingReasoningText (const juce::String& delta);
    /** Shows a status line at once (only while a reply is open). */
    void updateStreamingStatus (const juce::String& status);
    void renderStreamingTranscript();
    void finishStreamingAssistantMessage();
    bool isStreamingReply() const noexcept { return streamingActive; }
    /** Starts the processing box's clock and spinner and the 100 ms tick of a running request. */
    void startRequestActivityIndicator();
    /** Appends the reply's cost and remaining usage windows as a system message and hands the
        windows to the account. The token counts are not shown. */
    void appendTokenUsageSummary (int promptTokens, int completionTokens, int totalTokens, const AIUsageInfo& usage);

    //==============================================================================
    // Sessions.
    const ChatSessionStore& getSessionStore() const noexcept { return sessionStore; }
    void rebuildTranscriptFromActiveSession();
    void refreshSessionAndAttachButtons();
    /** Opens the session menu at the session button; `menuParent`, when given, holds the menu as a
        child instead of a window of its own (the view shots use it). */
    void showSessionMenu (juce::Component* menuParent = nullptr);
    /** The session menu: new chat, one ticked item per session, delete the current chat. */
    juce::PopupMenu buildSessionMenu() const;
    /** What the session menu does with its result (0, dismissed, does nothing). */
    void handleSessionMenuResult (int result);

    //==============================================================================
    // Attachments.
    /** Opens the file chooser when nothing is pending, else the attach menu at the attach button;
        `menuParent` as for showModeMenu. */
    void showAttachMenu (juce::Component* menuParent = nullptr);
    /** Attach files..., one remove item per pending file, Clear all attachments. */
    juce::PopupMenu buildAttachMenu() const;
    /** What the attach menu does with its result (0, dismissed, does nothing). */
    void handleAttachMenuResult (int result);
    /** Opens the file chooser; the chosen regular files become pending. */
    void launchAttachChooser();
    /** Appends the regular files among `files` to the pending ones and shows the new count. */
    void addPendingAttachments (const juce::Array<juce::File>& files);
    const std::vector<juce::File>& getPendingAttachments() const noexcept { return pendingAttachments; }
    /** The files waiting for the next prompt, read for a request. */
    std::vector<AISuggestionEngine::PromptAttachment> collectAttachmentsForRequest();
    /** True when the key was the paste shortcut: the clipboard is read on a worker, and its files
        become pending, or else the prompt editor pastes its text. */
    bool pasteClipboardAttachments (const juce::KeyPress& key);
    /** What a clipboard read found: the files become pending; without any, an ordinary paste. */
    void finishClipboardPaste (const juce::Array<juce::File>& files);

    //==============================================================================
    // Request outcomes (AIPanelOutcomes.cpp): posted by the request's worker and run only for the
    // current request. Each ends the request; the compose and tool chat outcomes sound the chime.
    void handleComposeOutcome (const ConversationComposeOutcome& outcome);
    void handleToolChatOutcome (const ConversationToolChatOutcome& outcome);
    /** The worker threw: the reply is closed with an error message (`message` when it had one). */
    void handleRequestCrash (bool hasMessage, const juce::String& message);

    // Applying, tools and history hooks of the outcomes (built with the cards, tools and history).
    /** Whether a compose result starts a new song instead of editing or extending the open one. */
    bool computeNewSongFork (int modeId, bool editInPlace, const juce::String& declaredIntent, const juce::String& promptText);
    /** Shows a compose result as a card for the tab `tabId`; fills `summary` with what applying it
        does. False (with the reason in `summary` and the transcript) when the result is refused. */
    bool stageComposeCandidate (const AISuggestionResult& result, juce::var& summary, const juce::String& tabId,
                                bool editInPlace, bool newSongFork);
    /** Records a finished request at the top of the history. A later step of the same request
        (the same non-empty `requestId`) adds to that request's entry instead of making a row. */
    void appendHistoryEntry (const juce::String& promptText, const juce::String& modelId, SuggestionFormat format,
                             const AISuggestionResult& result, const juce::var& summary, const juce::String& requestId = {});
    /** Runs a reply's tool calls on the song, each after its call line in the transcript unless
        `showCallLines` is false (calls the offline stand-in made from the user's own request). */
    void executeToolCalls (const std::vector<ToolCall>& calls, const juce::String& promptText, bool showCallLines = true);

    //==============================================================================
    // Applying compose results to the active tab (AIPanelApply.cpp).
    /** Applies the actions to the active tab's tracks as one checked "ai-apply" undo step, after a
        backup of the song. A result that fails the checks is refused or reverted, leaving the song
        and its undo history as they were. True when the edit was applied and kept. */
    bool applySuggestionsToProject (const std::vector<AISuggestion>& actions, const juce::String& label, juce::var* summaryOut,
                                    juce::String* messageOut, bool editInPlace, bool newSongFork);
    /** The open song's track an assistant names by id, number (in the active tab first) or name; -1. */
    int findTrackIndexByRef (const juce::String& reference) const;
    /** The track the actions ask to select or record on (the last one named); -1 without one. */
    int extractRequestedRecordTargetIndex (const std::vector<AISuggestion>& actions) const;

    //==============================================================================
    // Candidate cards (AIPanelCandidates.cpp).
    const std::vector<PendingAiCandidate>& getPendingCandidates() const noexcept { return pendingCandidates; }
    /** Finds again the transcript position of each card whose line may have moved. */
    void refreshCandidateAnchors() const;
    std::vector<CandidateHitAreas> buildCandidateHitAreas() const;
    /** The open song with the candidate applied to its tab, for listening; the open song is untouched. */
    bool buildCandidatePreviewProject (const PendingAiCandidate& candidate, MusicProject& out, juce::String& error) const;
    /** Plays the candidate in place of the song, or stops its preview when it plays. */
    void previewCandidate (int index);
    /** Adds the candidate's playable tracks as a new tab, at the same bars and beats. */
    void addCandidateAsNewTab (int index);
    void applyCandidateToProject (int index);
    /** Works out again, for every card, what Apply would change of the song's tempo, key and
        metre as the song is now, and the summary line's tempo and key; true when some card's
        line changed. */
    bool refreshCandidateChanges();
    /** Demonstration content for the view shots and the command line. */
    void debugStageDemoCandidate();
    void debugStageBusyDemo();

    //==============================================================================
    // Tool calls (AIPanelTools.cpp and one file per group of tools).
    /** After a tool batch: sends its result lines back to the model as the next step of the user's
        request, at most three steps per request. */
    void maybeContinueAgentSteps();
    /** Rebuilds the processors for the plug-in changes the batch queued. */
    void flushPendingVstRebuild (bool openEditorForSingle);

    //==============================================================================
    // Generation history.
    void loadHistory();
    void refreshHistoryUi();
    void updateHistoryPreview();
    void useSelectedHistoryPrompt();
    void reapplySelectedHistoryEntry();
    /** Asks first; once confirmed, replaces the song with the entry's backup as one undo step. */
    void revertSelectedHistoryEntry();
    /** Replaces the song with a backup copy as one undo step; false (nothing changed) when the
        copy cannot be read. */
    bool restoreHistoryBackup (const juce::File& file);
    /** Shows the outcome of a history action above the selected entry's preview, in the History
        section where the user clicked; the next selection replaces it. */
    void showHistoryStatus (const juce::String& status);

    //==============================================================================
    // Plug-in change and track deletion tools (AIPanelPluginChange.cpp, AIPanelTrackDeletion.cpp)
    // and the generation history (AIPanelHistory.cpp, AIPanelHistoryFile.cpp).
    /** change_vst: puts an installed instrument plug-in (and a program) on one track or on every
        track of the active tab; the processors are rebuilt once after the batch. */
    void executeChangeVstTool (const juce::var& args);
    /** delete_track: removes a track of the active tab (from that tab only when others list it)
        once the user confirms, or at once in the direct safety mode. */
    void executeDeleteTrackTool (const juce::var& args);
    /** The report after the rebuild of a batch's plug-in changes, each found again by its track's id. */
    void reportVstApplies (const std::vector<PendingVstApply>& applies, bool openEditorForSingle);
    /** The deletion a confirmed delete_track runs: finds the track by `trackId` (the reference only
        when there was no id) and removes it. */
    void deleteTrackNow (const juce::String& trackId, const juce::String& reference, const juce::String& name);
    /** Every assistant edit's backup goes through here: it becomes lastAiBackupFile, and the first
        one of a request is what that request's history entry restores. */
    void noteAiBackup (const juce::File& backup);
    /** A compose result's card was applied with `backup` written before it: the history entry of
        the card with id `candidateId` now restores that backup. */
    void setHistoryBackupForCandidate (const juce::String& candidateId, const juce::File& backup);

    /** Hands the entries to the history's writer thread. */
    void saveHistory() const;
    /** Replaces entry `index` with a copy altered by `change`: entries are never changed in place,
        so the writer thread may read them while this thread goes on. */
    void replaceHistoryEntry (int index, const std::function<void (juce::DynamicObject&)>& change);
    /** Waits until every history write handed over is on disk. */
    void waitUntilHistoryWritten() const { historyWriter->waitUntilIdle(); }
    /** The selected row's entry, or a void var. */
    juce::var getSelectedHistoryEntry() const;
    const juce::Array<juce::var>& getHistoryEntries() const noexcept { return historyEntries; }
    static std::vector<AISuggestion> parseSuggestionsFromHistoryEntry (const juce::var& entry);
    /** The text itself up to `maximum` characters, else its start and a truncation marker. */
    static juce::String trimPersistedText (const juce::String& text, int maximum);
    /** The file's bytes as UTF-8; empty when it cannot be read. */
    static juce::String loadUtf8File (const juce::File& file);
    /** The data folder, created when missing. */
    static juce::File getAppDataDirectory();
    static juce::File getHistoryFile();

    //==============================================================================
    // Prompt templates.
    /** The built-in templates, in their order. */
    static std::vector<AiTemplateEntry> defaultAiTemplates();
    /** The usable entries of the first "templates.json" among `places` that exists (the later
        places are not read); empty when that file is missing, too large, damaged or holds no
        usable entry. `readFile` is set to the file that was read. */
    static std::vector<AiTemplateEntry> readTemplateOverride (const juce::Array<juce::File>& places, juce::File& readFile);
    /** The built-ins, or the entries of a "templates.json" in the data folder or else in the
        program's install folder. */
    void buildTemplateList();
    void rebuildTemplatesUi();
    /** What a template button does: picks Compose (composeFlag 1, or for a negative flag a prompt
        beginning "Compose") or Auto, fills the prompt and shows it focused. Sends nothing. */
    void applyPreset (const juce::String& prompt, int composeFlag);
    void layoutTemplatesContent (int width);

    //==============================================================================
    // Project tab list.
    void refreshTrackTabList();
    /** After any change of the song or of its active tab: the list follows it while it is shown. */
    void refreshShownTabList();
    void openProjectTabFromList (int row);
    void playProjectTabFromList (int row);
    void applyTabSearchFilter();
    void addProjectTabFromList();

private:
    friend struct AIPanelTestAccess;
    friend struct AIPanelViewStaging;

    // Construction steps (AIPanelControls.cpp): each configures its controls' texts, looks and actions.
    void configureSectionButtons();
    void configureTranscript();
    void configureHistoryControls();
    void configureTabListControls();
    void configurePromptEditor();
    void createWelcomePane();
    void configureComposerButtons();
    void configureModeSelector();
    void configureRevertButton();
    void configureTemplatesViewport();
    void configureAccountControls();
    void openSignInPage();
    /** Every button drawn by the shared panel look-and-feel. */
    std::vector<juce::Button*> styledButtons();

    void modeChanged();
    void timerCallback() override;

    // Sessions (AIPanelSessions.cpp): the store loaded, and a first session made when none is active.
    void openChatSessions();

    // Layout of each section (AIPanelLayout.cpp): places its controls in the content area and
    // lists them in `shown`.
    void layoutChatSection (juce::Rectangle<int> content, std::vector<juce::Component*>& shown);
    void layoutTemplatesSection (juce::Rectangle<int> content, std::vector<juce::Component*>& shown);
    void layoutHistorySection (juce::Rectangle<int> content, std::vector<juce::Component*>& shown);
    void layoutTrackListSection (juce::Rectangle<int> content, std::vector<juce::Component*>& shown);
    void layoutComposer (const AIPanelLayout::Composer& composer, bool withAttachButton, std::vector<juce::Component*>& shown);
    void paintComposerCard (juce::Graphics& g);

    MainComponent& mainComponent;
    AssistantTab currentTab = AssistantTab::Chat;
    juce::TextButton chatTabButton, templatesTabButton, historyTabButton, trackListTabButton, instrumentsTabButton;
    std::unique_ptr<InstrumentBrowserComponent> instrumentBrowser;
    juce::TextEditor chatDisplay;
    std::unique_ptr<AssistantWelcomePane> welcomePane;
    std::unique_ptr<HistoryListModel> historyListModel;
    juce::ListBox historyList { "HistoryList" };
    /** Repaints the history list once a second while it shows, so that its ages ("15 sec ago")
        move on; stops itself once the list is out of sight. */
    struct HistoryAgeTicker : juce::Timer
    {
        explicit HistoryAgeTicker (juce::ListBox& listToRepaint) : list (listToRepaint) {}
        void timerCallback() override;
        juce::ListBox& list;
    } historyAgeTicker { historyList };
    juce::TextEditor historyPreview;
    juce::TextButton useHistoryPromptButton, reapplyHistoryButton, revertHistoryButton;
    std::unique_ptr<TrackTabListModel> trackTabListModel;
    juce::TextEditor tabSearchEditor;
    juce::ListBox trackTabList { "TrackTabList" };
    juce::TextButton addTabButton;
    PromptEditor promptEditor;
    juce::TextButton sendButton;
    juce::TextButton modeButton;
    juce::ComboBox modeSelector;
    ChatSessionStore sessionStore;
    std::vector<juce::File> pendingAttachments;
    juce::TextButton sessionButton, attachButton;
    std::unique_ptr<FileBox> attachChooser;
    /** Stops the panel's clipboard reads when it goes. */
    std::shared_ptr<std::atomic<bool>> clipboardReadCancelFlag;
    int agentStepCount = 0;
    juce::String agentOriginalRequest;
    juce::String agentRequestId;   // new with each user request; its follow-up steps keep it
    juce::StringArray agentToolResults;
    bool collectingToolResults = false, agentComposeStarted = false;
    juce::TextButton modelSelectorBtn, effortSelectorBtn;
    juce::String selectedModelId { "local/codex-app-server" };
    juce::String reasoningEffort;
    juce::File lastAiBackupFile;
    std::vector<AiTemplateEntry> templateEntries;
    juce::Viewport templatesViewport;
    std::unique_ptr<juce::Component> templatesContent;
    juce::OwnedArray<juce::TextButton> templateButtons;
    juce::OwnedArray<juce::Label> templateHeadings;
    std::vector<PendingVstApply> pendingVstApplies;
    /** The one undo step of a batch's change_vst calls; the processor rebuild at the batch's end
        fans their change out, so the gesture is dropped there without end(). */
    std::unique_ptr<EditGesture> changeVstEdit;
    juce::Label accountLabel;
    juce::TextButton loginButton;
    juce::TextButton generatorButton;
    juce::Array<juce::var> historyEntries;
    std::shared_ptr<LatestJobWorker> historyWriter = std::make_shared<LatestJobWorker> (LatestJobWorker::AtEnd::runWaitingJob);
    juce::Array<int> historyRowIndices;
    juce::String applySafetyMode { "confirm_destructive" };
    int maxTokens = 0;
    juce::String customPrompt, responseLanguage;
    float chatFontSize = 16.0f, promptFontSize = 14.0f;
    bool streamingActive = false, streamDirty = false;
    juce::String streamBaseText, streamAssistantText, streamReasoningText, streamStatusText;
    juce::int64 requestStartMs = 0;
    int spinnerTick = 0;
    std::atomic<bool> requestBusy { false };
    std::atomic<int> requestGeneration { 0 };
    std::shared_ptr<std::atomic<bool>> requestCancelFlag;
    /** Where the History title goes, kept by the layout for paint. */
    int historyHeaderTop = 0;
    int promptBoxHeight = 100;
    std::vector<PendingAiCandidate> pendingCandidates;
    int candidateCounter = 0;
    int transcriptRevision = 0;
    CandidateOverlay candidateOverlay { *this };
    std::vector<juce::Range<int>> userMessageRanges;
    /** The text the transcript was last given (sharing its characters), to find what a
        replacement left as it was. */
    juce::String shownTranscript;
    /** Gives the transcript `shown`, whose first `unchanged` characters it already holds. */
    void replaceTranscriptTail (const juce::String& shown, int unchanged);
    /** The session that was active when the open streamed reply began: the reply is recorded there. */
    juce::String streamSessionId;
    /** The user messages of the streamed reply's base, as ranges of the base, and where in the
        base and reply the display begins (0: all of it). */
    std::vector<juce::Range<int>> streamBaseRanges;
    int streamCut = 0;
    /** How many characters the display of a streaming reply keeps at a cut, for its size now. */
    int streamingKeep() const;
    /** Makes the transcript as shown the base of the open reply. */
    void takeStreamBaseFromDisplay();
    TranscriptUnderlay transcriptUnderlay { *this };
    ProcessingIndicator processingIndicator { *this };

    // Requests (AIPanelRequests.cpp).
    /** Hands a filled job to its worker thread; tests replace it to look at the job. */
    std::function<void (ConversationJob&&)> jobLauncher;
    /** Before (or, when the fallback came unforeseen, as) the offline composer answers `prompt` on a
        tab with tracks: tells the user that it can only continue the song. Once per request. */
    void warnOfOfflineContinuation (bool tabHasTracks, const juce::String& prompt);
    int offlineNoticeGeneration = -1;   // the request generation whose warning was shown
    /** The custom model-name dialog holding `name`; after a refused name, with `problem` shown. */
    void showCliModelIdDialog (const juce::String& prefix, const juce::String& title, const juce::String& executable,
                               const juce::String& examples, const juce::String& name, const juce::String& problem);

    // Tool executors (AIPanelSettingTools.cpp, AIPanelNoteTools.cpp, AIPanelComposeTools.cpp).
    friend struct ComposeToolJob;
    void executeSetVolumeTool (const juce::var& args);
    void executeSetInstrumentTool (const juce::var& args);
    void executeSetTempoTool (const juce::var& args);
    void executeSetTimeSignatureTool (const juce::var& args);
    void executeExportMidiTool (const juce::var& args);
    void executeExportAudioTool (const juce::var& args);
    void executeSetTrackEqTool (const juce::var& args);
    void executeSetTrackCompressorTool (const juce::var& args);
    void executeQuantizeNotesTool (const juce::var& args);
    void executeMoveNotesTool (const juce::var& args);
    void executeComposeTool (const juce::var& args, const juce::String& requestText);
    void executeComposeWithTemplatesTool (const juce::var& args, const juce::String& requestText);
    /** Writes the pre-edit backup of a tool (noted for the request's history entry). */
    void captureToolBackup (const juce::String& label);
    /** A compose tool job's result or crash, run only while its generation is current. */
    void handleComposeToolResult (const ComposeToolOutcome& outcome);
    void handleComposeToolCrash (const juce::String& message);
    /** addCandidateAsNewTab, saying `why` (when given) once the tab exists; false when no tab was
        added (the reason is in the transcript). */
    bool placeCandidateInNewTab (int index, const juce::String& why);
    /** One compose tool job of the current generation has ended: busy ends with the last one. */
    void endComposeToolJob();

    int composeToolJobsRunning = 0, composeToolJobsGeneration = -1;

    // Plug-in change, track deletion and history (see their public section).
    /** The first backup written for the running request; cleared when a request starts. */
    juce::File requestBackupFile;
    /** Selects `index` and opens its plug-in editor when it is still a track of the active tab. */
    bool openPluginEditorInActiveTab (int index);

    JUCE_DECLARE_NON_COPYABLE (AIPanelComponent)
};

/** One staged compose result shown as a card. */
struct AIPanelComponent::PendingAiCandidate
{
    juce::String title;                     // unique in a run; also names the candidate's preview
    juce::String id;                        // unique across runs: links the card to its history entry
    juce::String summary;                   // the card's second line
    juce::String changes;                   // what Apply removes of the tab and changes of tempo, key and metre now; empty when nothing
    std::vector<AISuggestion> suggestions;
    juce::String tabId;                     // the tab the result was made for; may be empty
    bool applied = false;
    bool editInPlace = false;
    bool newSongFork = false;
    juce::String statusText;                // the card's line in the transcript
    std::vector<float> activityProfile;     // 0..1 per bar of the card's strip
    // Where the card's line ends in the transcript (-1: not there), and for which transcript revision.
    mutable int anchorCharIndex = -1;
    mutable int anchorRevision = -1;
    // How far the line's bottom lies below the transcript's first line, and for which transcript
    // width and font that was measured (-1: not yet): finding a character's place walks the text.
    mutable int anchorDepth = 0;
    mutable juce::int64 anchorLayout = -1;
};

/** One prompt template of the Templates section. */
struct AIPanelComponent::AiTemplateEntry
{
    juce::String category;   // the group key ("genre", "usecase", "learn", "edit" or the file's own)
    juce::String label, labelJa;
    juce::String prompt;
};

/** A plug-in change waiting for the processor rebuild of its tool batch. Keyed by the track's id:
    a later deletion or edit may move the track before the rebuild ends. */
struct AIPanelComponent::PendingVstApply
{
    juce::String trackId;
    juce::String pluginName;
    juce::String program;   // empty when none was asked
};
