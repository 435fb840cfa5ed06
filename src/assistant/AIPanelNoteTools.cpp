// AIPanelComponent: the note tools, quantize_notes and move_notes. They check their arguments,
// choose the notes by scope, write a backup and hand the edit to the main component's note
// commands, which push their own undo steps.
#include "assistant/AIPanelComponent.h"

#include "app/foundation/L10nAiChat.h"
#include "assistant/AssistantToolArgs.h"
#include "main/MainComponent.h"

#include <optional>

namespace
{
    // The upper limit for a grid given in ticks and for one given by name.
    constexpr int kMaxToolGridTicks = 1920;

    /** A tick argument: -1 when absent, a negative value read as 0; none for a value that is no number. */
    std::optional<int> readTick (const juce::var& args, const char* key, const char* alternative, bool& present)
    {
        const auto arg = AssistantToolArgs::find (args, key, alternative);
        // Tells the caller apart what the value alone may not: a missing argument gives -1 and
        // false, -50 gives 0 and true, and a text that is no number gives no value and true.
        present = arg.present;
        if (! arg.present)
            return -1;
        const auto value = AssistantToolArgs::integer (arg.value);
        return value ? std::optional<int> (juce::jmax (0, *value)) : std::nullopt;
    }

    juce::String invalidArguments (const char* tool)
    {
        return juce::String (tool) + L10n::text (": invalid arguments.", ": 引数が無効です。");
    }

    bool inActiveTab (const MusicProject& song, int index)
    {
        // The tab's track list is fetched on each call, so the answer fits the tab that is active
        // now.
        const auto tab = song.getActiveTabTrackIndices();
        return std::find (tab.begin(), tab.end(), index) != tab.end();
    }
}

// Reads and checks the arguments first, then runs one branch per scope. Each branch finishes its
// own checks before captureToolBackup(), so a refused call leaves neither a backup nor an edit,
// and the backup comes before the edit so that it holds the old notes. All branches end in one
// report driven by `changed`.
void AIPanelComponent::executeQuantizeNotesTool (const juce::var& args)
{
    using AssistantToolArgs::find;
    auto& song = mainComponent.getProject();

    bool ok = true;
    const auto readInt = [&] (const char* key, const char* alternative, int absent) -> std::pair<bool, int>
    {
        const auto arg = find (args, key, alternative);
        if (! arg.present)
            return { false, absent };
        const auto value = AssistantToolArgs::integer (arg.value);
        // Failures gather in `ok`, so a later good value cannot hide an earlier bad one and the
        // user gets one message. A missing argument is no failure and yields `absent`.
        ok = ok && value.has_value();
        return { true, value.value_or (absent) };
    };

    auto scope = AssistantToolArgs::text (find (args, "scope")).toLowerCase();
    if (scope.isEmpty())
        scope = "selected_clip";
    const auto trackId = AssistantToolArgs::text (find (args, "trackId", "track_id"));
    const auto clipId = AssistantToolArgs::text (find (args, "clipId", "clip_id"));
    bool startGiven = false, endGiven = false;
    const auto start = readTick (args, "startTick", "start_tick", startGiven);
    const auto end = readTick (args, "endTick", "end_tick", endGiven);
    // Bad ticks stop the call for every scope, even for those that do not use them.
    ok = ok && start.has_value() && end.has_value();

    // The default is the grid for an empty name. Explicit ticks win over a name, and the name is
    // not even looked at when both are given.
    int grid = AssistantToolArgs::gridTicksForName ({}, song.ppq);
    if (const auto [given, ticks] = readInt ("gridTicks", "grid_ticks", 0); given)
        grid = juce::jlimit (1, kMaxToolGridTicks, ticks < 2 ? 1 : ticks);
    else if (const auto name = find (args, "grid"); name.present)
        grid = juce::jmin (kMaxToolGridTicks, AssistantToolArgs::gridTicksForName (AssistantToolArgs::text (name).toLowerCase(), song.ppq));

    const auto quantizeLengths = find (args, "quantizeLengths", "quantize_lengths");
    // Only the value is needed: a missing numerator or denominator goes on as 0, the same as a
    // given 0.
    const auto meterNumerator = juce::jlimit (0, 32, readInt ("meterNumerator", "meter_numerator", 0).second);
    const auto meterDenominator = juce::jlimit (0, 32, readInt ("meterDenominator", "meter_denominator", 0).second);
    // Must stay below the last readInt() call, since each of them can still clear `ok`. Past this
    // point `start` and `end` hold values and may be dereferenced.
    if (! ok)
    {
        addChatMessage ("error", invalidArguments ("quantize_notes"));
        return;
    }

    int amount = 100;
    if (const auto amountArg = find (args, "amount"); amountArg.present)
    {
        // Has its own message because the valid range is worth telling; a missing amount means
        // full strength, 100.
        const auto percent = AssistantToolArgs::amountPercent (amountArg.value);
        if (! percent)
        {
            addChatMessage ("error", L10n::text ("quantize_notes: amount must be a number from 0 to 100.",
                                                 "quantize_notes: amountは0から100の数値である必要があります。"));
            return;
        }
        amount = *percent;
    }
    // Without the argument the note lengths are left out of the quantizing.
    const bool lengths = quantizeLengths.present && (bool) quantizeLengths.value;

    bool changed = false;
    if (scope == "selected" || scope == "selected_clip")
    {
        captureToolBackup ("ai-tool-quantize-selected-clip");
        changed = mainComponent.quantizeSelectedClipNotes (grid, amount, lengths, meterNumerator, meterDenominator);
    }
    else if (scope == "clip")
    {
        // Both ids are needed here, while move_notes asks only for the track.
        if (trackId.isEmpty() || clipId.isEmpty())
        {
            addChatMessage ("error", L10n::text ("quantize_notes: scope=clip requires trackId and clipId.",
                                                 "quantize_notes: scope=clipにはtrackIdとclipIdが必要です。"));
            return;
        }
        const auto trackIndex = findTrackIndexByRef (trackId);
        // Guards the index into song.tracks below: a failed lookup must not reach it.
        if (trackIndex < 0 || trackIndex >= (int) song.tracks.size())
        {
            addChatMessage ("error", L10n::withSuffix ("quantize_notes: track not found: ", "quantize_notes: トラックが見つかりません: ", trackId));
            return;
        }
        // A track can be found by its id although it belongs to another tab; such a clip is
        // refused.
        if (! inActiveTab (song, trackIndex))
        {
            addChatMessage ("error", L10n::text ("quantize_notes: refusing to edit a clip outside the active tab.",
                                                 "quantize_notes: アクティブタブ外のクリップは編集できません。"));
            return;
        }
        const auto clipIndex = AssistantToolArgs::findClipForQuantize (song.tracks[(size_t) trackIndex], clipId);
        if (clipIndex < 0)
        {
            addChatMessage ("error", L10n::withSuffix ("quantize_notes: clip not found: ", "quantize_notes: クリップが見つかりません: ", clipId));
            return;
        }
        captureToolBackup ("ai-tool-quantize-clip");
        // The two -1 values are what readTick() gives for missing ticks. A startTick or endTick
        // sent with this scope is therefore not applied to the clip.
        changed = mainComponent.quantizeClipNotes (trackIndex, clipIndex, grid, amount, lengths, meterNumerator, meterDenominator, -1, -1);
    }
    else if (scope == "time_range" || scope == "range")
    {
        // Tests the flag and not the value, because a missing start is already -1 and a negative
        // one has become 0.
        if (! startGiven)
        {
            addChatMessage ("error", L10n::text ("quantize_notes: scope=time_range requires startTick.",
                                                 "quantize_notes: scope=time_rangeにはstartTickが必要です。"));
            return;
        }
        // The flag is needed: a missing end is -1, which would fail against any start and forbid
        // an open range. Given ticks are compared after clamping, so -100 and -5 both count as 0
        // and are refused.
        if (endGiven && *end <= *start)
        {
            addChatMessage ("error", L10n::text ("quantize_notes: endTick must be greater than startTick.",
                                                 "quantize_notes: endTickはstartTickより大きい必要があります。"));
            return;
        }
        captureToolBackup ("ai-tool-quantize-time-range");
        changed = mainComponent.quantizeActiveTabNotes (grid, amount, lengths, meterNumerator, meterDenominator, *start, *end);
    }
    else if (scope == "active_tab")
    {
        captureToolBackup ("ai-tool-quantize-active-tab");
        // The ticks are optional here and go on as -1 when missing.
        changed = mainComponent.quantizeActiveTabNotes (grid, amount, lengths, meterNumerator, meterDenominator, *start, *end);
    }
    else
    {
        // An unknown scope is named in the message and stops before any backup.
        addChatMessage ("error", L10n::AiChat::quantizeUnsupportedScope (scope));
        return;
    }

    // Reports the grid after clamping, so a request for 5000 ticks is answered with grid=1920.
    if (changed)
        addChatMessage ("system", L10n::text ("Quantized ", "クオンタイズ完了 ") + scope + ": grid=" + juce::String (grid)
                                      + " ticks, amount=" + juce::String (amount) + "%.");
    else
        addChatMessage ("system", L10n::text ("quantize_notes: all notes in the requested scope were already on the grid - nothing to change.",
                                              "quantize_notes: 指定範囲のノートはすでにグリッドに揃っていたため、変更はありませんでした。"));
}

// Follows the same path as the quantize tool, but the offset is checked ahead of everything else,
// and one combined test covers the numbers.
void AIPanelComponent::executeMoveNotesTool (const juce::var& args)
{
    using AssistantToolArgs::find;
    auto& song = mainComponent.getProject();

    // The offset comes first: without one nothing else is worth checking.
    const auto deltaArg = find (args, "deltaTick", "delta_tick");
    // Three outcomes: a missing offset becomes 0, a number keeps its value with its sign, and
    // anything else gives no value.
    const auto delta = deltaArg.present ? AssistantToolArgs::integer (deltaArg.value) : std::optional<int> (0);
    // Catches a missing offset and a given 0 with one message. An offset that is no number passes
    // this test and is caught with the ticks below.
    if (delta.has_value() && *delta == 0)
    {
        addChatMessage ("error", L10n::text ("move_notes: deltaTick must be a non-zero tick offset.",
                                             "move_notes: deltaTickには0以外のtickオフセットが必要です。"));
        return;
    }

    auto scope = AssistantToolArgs::text (find (args, "scope")).toLowerCase();
    // The default is wider than in quantize_notes: the whole active tab, not the selected clip.
    if (scope.isEmpty())
        scope = "active_tab";
    const auto trackId = AssistantToolArgs::text (find (args, "trackId", "track_id"));
    const auto clipId = AssistantToolArgs::text (find (args, "clipId", "clip_id"));
    bool startGiven = false, endGiven = false;
    const auto start = readTick (args, "startTick", "start_tick", startGiven);
    const auto end = readTick (args, "endTick", "end_tick", endGiven);
    // The branches below dereference all three values, so this test must come before them.
    if (! delta || ! start || ! end)
    {
        addChatMessage ("error", invalidArguments ("move_notes"));
        return;
    }

    bool changed = false;
    if (scope == "clip")
    {
        // An empty clipId is allowed and goes to findClipForMove(), which decides what it means; a
        // negative result ends the call.
        if (trackId.isEmpty())
        {
            addChatMessage ("error", L10n::text ("move_notes: scope=clip requires trackId.", "move_notes: scope=clipにはtrackIdが必要です。"));
            return;
        }
        const auto trackIndex = findTrackIndexByRef (trackId);
        // As in the quantize tool, the index must be valid before it reaches song.tracks and the
        // test for the active tab.
        if (trackIndex < 0 || trackIndex >= (int) song.tracks.size())
        {
            addChatMessage ("error", L10n::withSuffix ("move_notes: track not found: ", "move_notes: トラックが見つかりません: ", trackId));
            return;
        }
        if (! inActiveTab (song, trackIndex))
        {
            addChatMessage ("error", L10n::text ("move_notes: refusing to edit a clip outside the active tab.",
                                                 "move_notes: アクティブタブ外のクリップは編集できません。"));
            return;
        }
        const auto clipIndex = AssistantToolArgs::findClipForMove (song.tracks[(size_t) trackIndex], clipId);
        if (clipIndex < 0)
        {
            addChatMessage ("error", L10n::withSuffix ("move_notes: clip not found: ", "move_notes: クリップが見つかりません: ", clipId));
            return;
        }
        captureToolBackup ("ai-tool-move-notes-clip");
        // Here the ticks go along with the clip, so a range can be sent with scope=clip; the
        // quantize tool passes -1 in their place.
        changed = mainComponent.shiftClipNotes (trackIndex, clipIndex, *delta, *start, *end);
    }
    else if (scope == "time_range" || scope == "range")
    {
        // The start is required only for this scope; a missing end goes on as -1.
        if (! startGiven)
        {
            addChatMessage ("error", L10n::text ("move_notes: scope=time_range requires startTick.",
                                                 "move_notes: scope=time_rangeにはstartTickが必要です。"));
            return;
        }
        captureToolBackup ("ai-tool-move-notes-range");
        changed = mainComponent.shiftActiveTabNotes (*delta, *start, *end);
    }
    else
    {
        captureToolBackup ("ai-tool-move-notes-active-tab");
        changed = mainComponent.shiftActiveTabNotes (*delta, *start, *end);
    }

    // `changed` comes from the edit itself, so a valid request that moved nothing is answered as
    // information and not as an error. The offset is shown with its sign, for example "Moved notes
    // by -120 ticks (clip)."
    if (changed)
        addChatMessage ("system", L10n::text ("Moved notes by ", "ノートを移動しました: ") + juce::String (*delta) + " ticks (" + scope + ").");
    else
        addChatMessage ("system", L10n::text ("move_notes: nothing to move in the requested scope (already at the target position or empty).",
                                              "move_notes: 指定範囲に移動対象がありませんでした（すでに目的位置にあるか、ノートが空です）。"));
}
