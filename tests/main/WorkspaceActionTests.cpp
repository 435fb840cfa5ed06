/*
 * Checks three actions of the main component that start from a text id. A preset id is turned into
 * a prompt by keyword, applying a preset puts that prompt into the assistant's panel and changes
 * its mode, and an effect id opens the matching editor window of the inspector. The first is a
 * plain function call; the other two run against a real main component.
 */
#include "assistant/AIPanelComponent.h"
#include "mixing/InspectorComponent.h"
#include "support/ScopedLanguage.h"
#include "support/SongBuilders.h"
#include "support/TestSupport.h"
#include "support/ui/HeadlessMain.h"

#include <gtest/gtest.h>

using UiTestSupport::HeadlessMain;

namespace
{
    juce::TextEditor& promptOf (AIPanelComponent& panel)
    {
        // A missing editor throws, because a reference can't be null; the test then fails with
        // this message instead of crashing.
        auto* editor = dynamic_cast<juce::TextEditor*> (panel.findChildWithID ("promptEditor"));
        if (editor == nullptr)
            throw std::runtime_error ("no prompt editor");
        return *editor;
    }
}

TEST (WorkspaceActions, APresetIdChoosesThePromptOfTheFirstKeywordItContains)
{
    struct Case { const char* id; const char* startOfPrompt; };
    // Matching ignores case and the order of words in the id: "jazz meets orchestra" gets the
    // orchestral prompt although jazz comes first in it. "lofi" lacks the hyphen of "Lo-fi",
    // matches nothing and gets the general prompt, as the empty id does.
    const Case cases[] = {
        { "Orchestra", "Compose a beautiful classical orchestral piece, 72 BPM" },
        { "Lo-fi Band", "Compose a lo-fi hip hop track, 85 BPM" },
        { "EDM Drop", "Compose an EDM drop, 128 BPM" },
        { "Jazz Funk", "Compose a jazz funk track, 112 BPM" },
        { "JAZZ", "Compose a jazz funk track" },
        { "jazz meets orchestra", "Compose a beautiful classical orchestral piece" },   // the first row wins
        { "lofi", "Compose a complete 16 bar arrangement using the current project context." },
        { "", "Compose a complete 16 bar arrangement using the current project context." },
    };
    for (const auto& c : cases)
        EXPECT_TRUE (MainComponent::aiPromptForPreset (c.id).startsWith (c.startOfPrompt)) << c.id;
}

TEST (WorkspaceActions, APresetSwitchesTheAssistantToComposeAndReplacesItsPrompt)
{
    HeadlessMain hub;
    ASSERT_TRUE (TestSupport::deliverPostedCalls());
    auto& panel = *hub->getAIPanel();
    // Start from another mode and a text of its own, so that both checks below can only pass if
    // the preset changed them.
    panel.setChatMode();
    panel.setPromptText ("half-written question");
    ASSERT_EQ (panel.getModeId(), 3);

    hub->applyAIPromptPreset ("EDM Drop");
    EXPECT_EQ (panel.getModeId(), 1);
    // "edm" and "EDM Drop" contain the same keyword, so both must lead to the same prompt.
    EXPECT_EQ (promptOf (panel).getText(), MainComponent::aiPromptForPreset ("edm"));
}

TEST (WorkspaceActions, EffectIdsOpenTheirBuiltInEditorInAnyCase)
{
    struct Case { const char* id; bool master; int window; };   // window: 0 none, 1 EQ, 2 comp, 3 reverb, 4 delay
    // Track ids and master ids are separate sets: "master_eq" opens nothing for a track, and "eq"
    // opens nothing for the master.
    const Case cases[] = {
        { "EQ", false, 1 }, { "eQ", false, 1 }, { "comp", false, 2 }, { "Compressor", false, 2 },
        { "reverb", false, 3 }, { "DELAY", false, 4 }, { "master_eq", false, 0 }, { "chorus", false, 0 },
        { "master_eq", true, 1 }, { "Master_Compressor", true, 2 }, { "master_stereo", true, 0 }, { "eq", true, 0 },
    };
    const ScopedLanguage english (false);
    for (const auto& c : cases)
    {
        // A new main component for each case, so that a window opened by the previous id can't be
        // counted for this one.
        HeadlessMain hub;
        UiTestSupport::openSong (hub.main(), SongBuilders::keysTracks (1));
        hub->setSelectedTrackIndex (0);
        if (c.master)
            hub->showMasterEffectEditor (c.id);
        else
            hub->showSelectedTrackEffectEditor (c.id);

        const auto& inspector = *hub->getInspector();
        // The order follows the numbers in Case: entry w stands for window w + 1, so with window 0
        // all four must be closed.
        const bool open[] = { inspector.getEQWindow() != nullptr, inspector.getCompWindow() != nullptr,
                              inspector.getReverbWindow() != nullptr, inspector.getDelayWindow() != nullptr };
        for (int w = 0; w < 4; ++w)
            EXPECT_EQ (open[w], c.window == w + 1) << c.id << (c.master ? " (master) " : " ") << "window " << w + 1;
        if (c.master && c.window == 1)
        {
            EXPECT_EQ (inspector.getEQWindow()->getName(), "Master EQ");
        }
    }
}
