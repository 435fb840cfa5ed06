#pragma once

#include "assistant/AIPanelComponent.h"
#include "assistant/ConversationJob.h"
#include "support/ui/HeadlessMain.h"

#include <gtest/gtest.h>

#include <vector>

/** What the panel's tests reach inside it: the request state, which only a running request sets,
    and the tool-batch and stream state that only later request steps read. */
struct AIPanelTestAccess
{
    static void setRequestBusy (AIPanelComponent& panel, bool busy) { panel.requestBusy = busy; }
    static void setCollectingToolResults (AIPanelComponent& panel, bool collecting) { panel.collectingToolResults = collecting; }
    static const juce::StringArray& toolResults (const AIPanelComponent& panel) { return panel.agentToolResults; }
    static const juce::String& streamStatus (const AIPanelComponent& panel) { return panel.streamStatusText; }
    static void tick (AIPanelComponent& panel) { panel.timerCallback(); }
    static bool tickRunning (const AIPanelComponent& panel) { return panel.isTimerRunning(); }

    /** Keeps the jobs the panel launches in `jobs` instead of running them. */
    static void captureJobs (AIPanelComponent& panel, std::vector<ConversationJob>& jobs)
    {
        panel.jobLauncher = [&jobs] (ConversationJob&& job) { jobs.push_back (std::move (job)); };
    }
    /** Lets the jobs the panel launches run on worker threads of their own, as in the program. */
    static void runJobs (AIPanelComponent& panel) { panel.jobLauncher = nullptr; }
    static std::shared_ptr<std::atomic<bool>> cancelFlag (const AIPanelComponent& panel) { return panel.requestCancelFlag; }
    static std::vector<juce::File>& pendingAttachments (AIPanelComponent& panel) { return panel.pendingAttachments; }
    static int agentStepCount (const AIPanelComponent& panel) { return panel.agentStepCount; }
    static const juce::String& agentOriginalRequest (const AIPanelComponent& panel) { return panel.agentOriginalRequest; }
    static float chatFontSize (const AIPanelComponent& panel) { return panel.chatFontSize; }
    static float promptFontSize (const AIPanelComponent& panel) { return panel.promptFontSize; }
    static const juce::String& applySafetyMode (const AIPanelComponent& panel) { return panel.applySafetyMode; }
    // Tool batches.
    static const juce::File& lastAiBackupFile (const AIPanelComponent& panel) { return panel.lastAiBackupFile; }
    static int composeToolJobsRunning (const AIPanelComponent& panel) { return panel.composeToolJobsRunning; }
    static void setAgentStepCount (AIPanelComponent& panel, int count) { panel.agentStepCount = count; }
    // The history.
    static void setApplySafetyMode (AIPanelComponent& panel, const juce::String& mode) { panel.applySafetyMode = mode; }
    /** What the start of a request and of its tool batch reset. */
    static void beginToolBatch (AIPanelComponent& panel)
    {
        panel.requestBackupFile = juce::File();
        panel.pendingVstApplies.clear();
        panel.changeVstEdit.reset();
    }
    static const std::vector<AIPanelComponent::PendingVstApply>& pendingVstApplies (const AIPanelComponent& panel) { return panel.pendingVstApplies; }
    static juce::ListBox& historyList (AIPanelComponent& panel) { return panel.historyList; }
    static juce::String historyPreviewText (const AIPanelComponent& panel) { return panel.historyPreview.getText(); }
    static juce::String promptText (const AIPanelComponent& panel) { return panel.promptEditor.getText(); }
    static void selectMode (AIPanelComponent& panel, int modeId) { panel.modeSelector.setSelectedId (modeId, juce::sendNotificationSync); }
};

namespace AIPanelTestSupport
{
    /** The panel's pop-up menu while one is open: it holds the keys as the modal component. */
    inline bool menuOpen()
    {
        auto* modal = juce::Component::getCurrentlyModalComponent();
        return modal != nullptr && modal->isShowing() && dynamic_cast<juce::TopLevelWindow*> (modal) == nullptr;
    }

    /** Highlights the row of the open menu with that text, as a screen reader moves to it (the
        menu's own pointer tracking polls, and a synthetic click is shorter than its poll). */
    inline bool highlightRow (const juce::String& text)
    {
        auto* menu = juce::Component::getCurrentlyModalComponent();
        for (int i = 0; menu != nullptr && i < menu->getNumChildComponents(); ++i)
            if (auto* row = menu->getChildComponent (i)->getAccessibilityHandler(); row != nullptr && row->getTitle() == text)
                return row->getActions().invoke (juce::AccessibilityActionType::focus);
        return false;
    }

    /** The set-up of a main window on the desktop, so that clicks and keys go through its peer. */
    inline UiTestSupport::HeadlessMain::Setup inWindow()
    {
        return UiTestSupport::HeadlessMain::inWindow();
    }

    /** The panel of `hub`, with the messages its construction posted delivered. */
    inline AIPanelComponent& settledPanel (UiTestSupport::HeadlessMain& hub)
    {
        EXPECT_TRUE (TestSupport::deliverPostedCalls());
        return *hub->getAIPanel();
    }

    /** The panel's child with that component ID (its member name), as type T. */
    template <typename T>
    T& panelChild (AIPanelComponent& panel, const char* id)
    {
        auto* found = dynamic_cast<T*> (panel.findChildWithID (id));
        if (found == nullptr)
            throw std::runtime_error (std::string ("no child ") + id);
        return *found;
    }
}
