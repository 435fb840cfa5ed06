// One clip selection: the clips the lanes draw selected are the clips every clip command takes
// (Delete, Ctrl+C, Q, Edit > Quantize Selected Clip, the tool strip's Quantize button), however
// the user got there, through the real window in English and Japanese. A clip that is the main
// selection's only because its track was chosen is neither drawn nor taken, and keys pressed on a
// page that shows no clips take none.
#include "app/foundation/L10n.h"
#include "editors/ArrangementComponent.h"
#include "editors/TimelineComponent.h"
#include "main/EditFrameWalk.h"
#include "mixing/LowerPanelComponent.h"
#include "mixing/MixerWorkspaceComponent.h"
#include "mixing/ToolbarComponent.h"
#include "support/FixtureSong.h"
#include "support/ScopedLanguage.h"
#include "support/TestSupport.h"
#include "support/ui/UiInput.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace
{
    using Walk = EditFrameWalk;
    using Names = std::set<juce::String>;

    // The fixture song's rows: Drums (Beat 0-7680, Fill 7680-9600), Bass (Clip 2), Lead (Melody
    // 1920-7680), then the audio track.
    constexpr int kDrums = 0, kBass = 1, kLead = 2;

    /** The fixture song with Melody's first note off the quarter grid, so that a quantise to
        quarters changes Fill (eighths) and Melody, and leaves Clip 2 (quarters) as it is. */
    MusicProject fixture()
    {
        auto song = FixtureSong::build (FixtureSong::committedFolder());
        song.tracks[(size_t) kLead].clips[0].notes[0].startTick = 50;
        return song;
    }

    /** The names of the MIDI clips the lanes draw selected. */
    Names drawnSelected (Walk& walk)
    {
        Names names;
        const auto& tracks = walk.song().tracks;
        for (int t = 0; t < (int) tracks.size(); ++t)
            for (int c = 0; c < (int) tracks[(size_t) t].clips.size(); ++c)
                if (walk.lanes().isClipSelected (t, c))
                    names.insert (tracks[(size_t) t].clips[(size_t) c].name);
        return names;
    }

    /** Every MIDI clip's saved form, by name. */
    std::map<juce::String, juce::String> clipsByName (Walk& walk)
    {
        std::map<juce::String, juce::String> clips;
        for (const auto& track : walk.song().tracks)
            for (const auto& clip : track.clips)
                clips[clip.name] = juce::JSON::toString (clip.toVar(), true);
        return clips;
    }

    /** The names of the clips whose saved form differs, or that are gone. */
    Names changedClips (const std::map<juce::String, juce::String>& before, Walk& walk)
    {
        const auto after = clipsByName (walk);
        Names changed;
        for (const auto& [name, form] : before)
            if (after.count (name) == 0 || after.at (name) != form)
                changed.insert (name);
        return changed;
    }

    /** Answers the Quantize box (quarters, starts only) when it opens. */
    void answerQuantizeBox (Walk& walk)
    {
        walk.answerWhenOpen (L10n::text ("Quantize", "クオンタイズ"), juce::KeyPress (juce::KeyPress::returnKey), [] (juce::AlertWindow& box)
        {
            box.getComboBoxComponent ("grid")->setSelectedId (1);
            box.getComboBoxComponent ("target")->setSelectedId (1);
        });
    }

    struct Road
    {
        const char* name;
        std::function<void (Walk&)> go;
        Names drawn;
    };

    struct ClipCommand
    {
        const char* name;
        /** Acts with the clips chosen; true when the Quantize box opened and was answered. */
        std::function<bool (Walk&, bool boxExpected)> act;
        bool quantizes;
    };

    bool pressQ (Walk& walk, bool)
    {
        answerQuantizeBox (walk);
        UiInput::pressKey (walk.lanes(), juce::KeyPress ('q', {}, 'q'));
        return walk.awaitAnswer (false);
    }

    bool quantizeFromEditMenu (Walk& walk, bool boxExpected)
    {
        answerQuantizeBox (walk);
        const auto offered = walk.chooseFromToolbar (walk.main().getToolbar()->editButton,
                                                     L10n::text ("Quantize Selected Clip", "選択クリップをクオンタイズ"));
        EXPECT_EQ (offered, boxExpected) << "the item is offered when a clip is drawn selected";
        return walk.awaitAnswer (offered);
    }

    bool quantizeFromToolStrip (Walk& walk, bool)
    {
        answerQuantizeBox (walk);
        auto& strip = walk.main().getTimeline()->getToolStrip();
        UiInput::click (strip, strip.getQuantizeButtonBounds().getCentre());
        return walk.awaitAnswer (false);
    }

    bool pressDelete (Walk& walk, bool)
    {
        UiInput::pressKey (walk.lanes(), juce::KeyPress (juce::KeyPress::deleteKey));
        return false;
    }
}

TEST (OneClipSelection, EveryClipCommandTakesTheClipsDrawnSelected)
{
    SKIP_WITHOUT_DISPLAY();
    const Road roads[] = {
        { "click Fill", [] (Walk& walk) { UiInput::click (walk.lanes(), walk.clipPoint (kDrums, 1)); }, { "Fill" } },
        { "click Fill, then an empty place of the Drums lane", [] (Walk& walk)
          {
              UiInput::click (walk.lanes(), walk.clipPoint (kDrums, 1));
              UiInput::click (walk.lanes(), *walk.emptyLanePoint (kDrums));
          }, {} },
        { "click Fill, Shift+click Melody", [] (Walk& walk)
          {
              UiInput::click (walk.lanes(), walk.clipPoint (kDrums, 1));
              UiInput::click (walk.lanes(), walk.clipPoint (kLead, 0), juce::ModifierKeys::shiftModifier);
          }, { "Fill", "Melody" } },
        { "click Fill, then the name of the Bass track", [] (Walk& walk)
          {
              UiInput::click (walk.lanes(), walk.clipPoint (kDrums, 1));
              UiInput::click (walk.lanes(), walk.lanes().getTitleBounds (kBass).getCentre());
          }, { "Fill" } },
        { "the name of the Bass track only", [] (Walk& walk)
          {
              UiInput::click (walk.lanes(), walk.lanes().getTitleBounds (kBass).getCentre());
          }, {} },
    };
    const ClipCommand commands[] = {
        { "Q", pressQ, true },
        { "Edit > Quantize Selected Clip", quantizeFromEditMenu, true },
        { "the tool strip's Quantize", quantizeFromToolStrip, true },
        { "Delete", pressDelete, false },
    };
    // What a quantise to quarters changes of each clip.
    const Names quantizable { "Fill", "Melody" };

    Walk walk ({});
    for (const bool japanese : { false, true })
    {
        const ScopedLanguage language (japanese);
        for (const auto& road : roads)
        {
            const auto open = [&]
            {
                UiTestSupport::openSong (walk.main(), fixture());
                walk.lanes().clearClipSelection();
                walk.useTool (EditTool::Select);
                road.go (walk);
                walk.settle();
            };

            for (const auto& command : commands)
            {
                SCOPED_TRACE (juce::String (road.name) + ", " + command.name + (japanese ? " (Japanese)" : ""));
                open();
                const auto drawn = drawnSelected (walk);
                EXPECT_EQ (drawn, road.drawn) << "drawn selected";
                const auto before = clipsByName (walk);

                const auto boxAnswered = command.act (walk, ! drawn.empty());
                walk.settle();

                Names expected;
                if (command.quantizes)
                {
                    EXPECT_EQ (boxAnswered, ! drawn.empty()) << "the Quantize box opens for the clips drawn selected only";
                    for (const auto& name : drawn)
                        if (quantizable.count (name) != 0)
                            expected.insert (name);
                }
                else
                {
                    expected = drawn;
                }
                EXPECT_EQ (changedClips (before, walk), expected) << "the clips the command took";
            }

            // Ctrl+C copies one of the clips drawn selected (the one clicked last); with none, the
            // clipboard keeps what it held (Clip 2, copied first). The paste goes to an empty place
            // of the Lead row.
            SCOPED_TRACE (juce::String (road.name) + ", Ctrl+C" + (japanese ? " (Japanese)" : ""));
            UiTestSupport::openSong (walk.main(), fixture());
            walk.lanes().clearClipSelection();
            walk.useTool (EditTool::Select);
            UiInput::click (walk.lanes(), walk.clipPoint (kBass, 0));
            UiInput::pressKey (walk.lanes(), juce::KeyPress ('c', UiInput::cmd, 0));
            UiInput::click (walk.lanes(), *walk.emptyLanePoint (kLead));
            road.go (walk);
            walk.settle();
            UiInput::pressKey (walk.lanes(), juce::KeyPress ('c', UiInput::cmd, 0));

            UiInput::click (walk.lanes(), walk.clipPoint (kLead, 0, 1.0f) + juce::Point<int> (200, 0));
            const auto clipsBefore = walk.song().tracks[(size_t) kLead].clips.size();
            UiInput::pressKey (walk.lanes(), juce::KeyPress ('v', UiInput::cmd, 0));
            walk.settle();
            const auto& leadClips = walk.song().tracks[(size_t) kLead].clips;
            ASSERT_EQ (leadClips.size(), clipsBefore + 1) << "pasted";
            const auto copied = road.drawn.empty() ? juce::String ("Clip 2") : road.drawn.count ("Melody") != 0 ? juce::String ("Melody") : juce::String ("Fill");
            EXPECT_EQ (leadClips.back().name, copied) << "the clip copied";
        }
    }
}

// Keys pressed where no clips are shown take none: the main area on the mixer, or the keys on the
// lower panel's mixer page. The song stays as it was and no Quantize box opens.
TEST (OneClipSelection, KeysOnAPageWithoutClipsTakeNone)
{
    SKIP_WITHOUT_DISPLAY();
    struct Page
    {
        const char* name;
        std::function<juce::Component& (Walk&)> show;
    };
    const Page pages[] = {
        { "the mixer in the main area", [] (Walk& walk) -> juce::Component&
          {
              walk.main().switchWorkspace (MainComponent::WorkspaceView::mixer);
              return walk.main();
          } },
        { "the lower panel's mixer page", [] (Walk& walk) -> juce::Component&
          {
              auto& panel = *walk.main().getLowerPanel();
              UiInput::click (panel, LowerPanelComponent::getTabBounds (1).getCentre());
              return panel.getMixerPage();
          } },
    };
    const juce::KeyPress keys[] = { juce::KeyPress ('q', {}, 'q'), juce::KeyPress (juce::KeyPress::deleteKey) };

    Walk walk ({});
    for (const bool japanese : { false, true })
    {
        const ScopedLanguage language (japanese);
        for (const auto& page : pages)
            for (const auto& key : keys)
            {
                SCOPED_TRACE (juce::String (page.name) + ", " + key.getTextDescription() + (japanese ? " (Japanese)" : ""));
                UiTestSupport::openSong (walk.main(), fixture());
                walk.main().switchWorkspace (MainComponent::WorkspaceView::arrangement);
                walk.lanes().clearClipSelection();
                walk.useTool (EditTool::Select);
                UiInput::click (walk.lanes(), walk.clipPoint (kDrums, 1));
                ASSERT_EQ (drawnSelected (walk), Names { "Fill" });
                const auto before = walk.song().toJson();

                auto& target = page.show (walk);
                walk.settle();
                answerQuantizeBox (walk);
                UiInput::pressKey (target, key);
                EXPECT_FALSE (walk.awaitAnswer (false)) << "no Quantize box";
                walk.settle();
                EXPECT_EQ (walk.song().toJson(), before);
                EXPECT_FALSE (walk.song().canUndo());
                walk.main().switchWorkspace (MainComponent::WorkspaceView::arrangement);
                UiInput::click (*walk.main().getLowerPanel(), LowerPanelComponent::getTabBounds (0).getCentre());
            }
    }
}

