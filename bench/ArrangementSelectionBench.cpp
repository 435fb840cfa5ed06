// The arrangement's gestures on a selection of 5,000 clips (four tracks of 1,250 one-beat clips and
// an empty fifth track), with the real main component and no audio device: a nudge by the Right
// key, a Shift rubber band over every clip, one mouse step of a batch drag and a move down a row
// by the Down key, each with its undo step and change fan-out.
// Goal: at most 16 ms per gesture.
#include "support/TestSupport.h"
#include "audio/FakeAudioDevice.h"
#include "editors/TimelineComponent.h"
#include "editors/TimelineGeometry.h"
#include "main/MainComponent.h"

#include <benchmark/benchmark.h>

namespace
{
    constexpr int kSelectionTracks = 4, kClipsPerTrack = 1250, kClipTicks = 480;

    MusicProject fiveThousandClips()
    {
        MusicProject song;
        song.tracks.clear();
        song.tabs.clear();
        song.snapGridTicks = -1;
        for (int t = 0; t <= kSelectionTracks; ++t)
        {
            MusicTrack track;
            track.id = juce::Uuid().toString();
            track.name = "Track " + juce::String (t + 1);
            for (int c = 0; t < kSelectionTracks && c < kClipsPerTrack; ++c)
            {
                MusicClip clip;
                clip.id = juce::Uuid().toString();
                clip.name = "Clip";
                clip.startTick = c * (kClipTicks + 2);
                clip.lengthTick = kClipTicks;
                track.clips.push_back (std::move (clip));
            }
            song.tracks.push_back (std::move (track));
        }
        song.ensureTabsExist();
        return song;
    }

    /** The real main component with the song open and every clip selected; its lanes are wide
        enough to show the whole song at the smallest zoom. */
    struct SelectionRig
    {
        SelectionRig()
            : main ([]
              {
                  MainComponent::Options options;
                  options.audioDeviceType = std::make_unique<FakeAudioDeviceType>();
                  options.warnWithoutAudioOutput = false;
                  return options;
              }())
        {
            main.getProject() = fiveThousandClips();
            main.projectChanged();
            TestSupport::pumpMessagesUntil ([this] { return ! main.isRebuildInProgress(); }, 60000);
            TimelineGeometry::resetZoom();
            lanes().setSize (3400, 900);
            lanes().selectAllClips();
        }

        ~SelectionRig() { TimelineGeometry::resetZoom(); }

        ArrangementComponent& lanes() { return main.getTimeline()->getArrangement(); }

        /** A mouse event on the lanes as the peer would deliver it. */
        juce::MouseEvent event (juce::Point<int> at, juce::Point<int> downAt, juce::ModifierKeys mods, bool dragged)
        {
            const auto now = juce::Time::getCurrentTime();
            return { juce::Desktop::getInstance().getMainMouseSource(), at.toFloat(), mods,
                     juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                     juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                     juce::MouseInputSource::defaultTiltY, &lanes(), &lanes(), now, downAt.toFloat(), now, 1, dragged };
        }

        MainComponent main;
    };
}

static void BM_NudgeFiveThousandSelectedClips (benchmark::State& state)
{
    SelectionRig rig;
    int presses = 0;
    for (auto _ : state)
        rig.lanes().keyPressed (juce::KeyPress (presses++ % 2 == 0 ? juce::KeyPress::rightKey : juce::KeyPress::leftKey));
    if (rig.lanes().getSelectedClips().size() != (size_t) (kSelectionTracks * kClipsPerTrack))
        state.SkipWithError ("the selection was lost");
}

static void BM_ShiftRubberBandOverFiveThousandClips (benchmark::State& state)
{
    SelectionRig rig;
    rig.main.setEditTool (MainComponent::EditTool::Cut);
    const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::leftButtonModifier);
    // From the empty fifth row to the first row's start, over the whole song at the smallest zoom.
    g_timelinePixelsPerTick = TimelineGeometry::kMinPixelsPerTick;
    const juce::Point<int> from { 3399, 4 * TimelineGeometry::kStartTrackHeight + 10 }, to { 173, 1 };
    for (auto _ : state)
    {
        rig.lanes().mouseDown (rig.event (from, from, shift, false));
        rig.lanes().mouseDrag (rig.event (to, from, shift, true));
        rig.lanes().mouseUp (rig.event (to, from, shift.withoutMouseButtons(), true));
    }
    if (rig.lanes().getSelectedClips().size() != (size_t) (kSelectionTracks * kClipsPerTrack))
        state.SkipWithError ("the rubber band missed clips");
}

static void BM_DragStepOfFiveThousandSelectedClips (benchmark::State& state)
{
    SelectionRig rig;
    const auto button = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    const auto y = TimelineGeometry::kStartTrackHeight / 2;
    // The first clip of the first track, pressed in its middle; each step drags the batch 40 pixels on and back.
    const juce::Point<int> press { 172 + (int) (240 * g_timelinePixelsPerTick), y };
    rig.lanes().mouseDown (rig.event (press, press, button, false));
    int steps = 0;
    for (auto _ : state)
    {
        const auto at = press.translated (steps++ % 2 == 0 ? 40 : 0, 0);
        rig.lanes().mouseDrag (rig.event (at, press, button, true));
    }
    rig.lanes().mouseUp (rig.event (press, press, {}, true));
}

static void BM_MoveFiveThousandSelectedClipsDownARow (benchmark::State& state)
{
    SelectionRig rig;
    int presses = 0;
    for (auto _ : state)
        rig.lanes().keyPressed (juce::KeyPress (presses++ % 2 == 0 ? juce::KeyPress::downKey : juce::KeyPress::upKey));
}

BENCHMARK (BM_NudgeFiveThousandSelectedClips)->Unit (benchmark::kMillisecond)->MinTime (1.0);
BENCHMARK (BM_ShiftRubberBandOverFiveThousandClips)->Unit (benchmark::kMillisecond)->MinTime (1.0);
BENCHMARK (BM_DragStepOfFiveThousandSelectedClips)->Unit (benchmark::kMillisecond)->MinTime (1.0);
BENCHMARK (BM_MoveFiveThousandSelectedClipsDownARow)->Unit (benchmark::kMillisecond)->MinTime (1.0);
