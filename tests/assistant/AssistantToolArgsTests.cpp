/*
 * Checks how the arguments of a model's tool call are read, shown and acted on. The readers accept
 * loosely typed values, since a model may send a number as text or a key in either spelling, and
 * report what they cannot read instead of guessing. Most tests walk a table whose rows pair an
 * input with its result, and the failure message names the row. The last table covers the rule
 * that decides whether a composed result replaces the tab's clips or is added.
 */
#include "assistant/AssistantToolArgs.h"
#include "assistant/ConversationRules.h"
#include "support/ScopedLanguage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
    // juce::JSON::parse returns a void var for malformed text, so a typing error in a literal
    // would behave like a call without arguments.
    juce::var argsObject (const juce::String& json) { return juce::JSON::parse (json); }
}

TEST (AssistantToolArgs, NumbersAreJsonNumbersOrWhollyNumericTexts)
{
    // A text must be a number from end to end, apart from outer blanks: " 96 " passes, "96bpm"
    // fails. Results must be finite, so "1e999", which overflows a double, is refused like "inf".
    // True is refused although a juce::var would convert it to 1. The cast to int64 binds before
    // the shift, which makes 2^40 a 64-bit value.
    const struct { juce::var value; bool valid; double expected; } cases[] = {
        { juce::var (0.5), true, 0.5 },
        { juce::var (7), true, 7.0 },
        { juce::var ((juce::int64) 1 << 40), true, 1099511627776.0 },
        { juce::var (" 96 "), true, 96.0 },
        { juce::var ("-0.25"), true, -0.25 },
        { juce::var ("1e2"), true, 100.0 },
        { juce::var ("loud"), false, 0.0 },
        { juce::var ("96bpm"), false, 0.0 },
        { juce::var (""), false, 0.0 },
        { juce::var ("nan"), false, 0.0 },
        { juce::var ("inf"), false, 0.0 },
        { juce::var ("0x10"), false, 0.0 },
        { juce::var ("1e999"), false, 0.0 },
        { juce::var (std::numeric_limits<double>::quiet_NaN()), false, 0.0 },
        { juce::var (std::numeric_limits<double>::infinity()), false, 0.0 },
        { juce::var (true), false, 0.0 },
        { argsObject (R"({"level":1})"), false, 0.0 },
        { argsObject ("[1]"), false, 0.0 },
        { juce::var(), false, 0.0 },
    };
    for (const auto& c : cases)
    {
        // The assertion on has_value carries no message of its own, so the trace names the value
        // that failed.
        SCOPED_TRACE (juce::JSON::toString (c.value, true).toStdString());
        const auto read = AssistantToolArgs::number (c.value);
        // A fatal check, because the read value is dereferenced below: a missing one must end the
        // test first.
        ASSERT_EQ (read.has_value(), c.valid);
        if (c.valid)
        {
            EXPECT_DOUBLE_EQ (*read, c.expected);
        }
    }
}

TEST (AssistantToolArgs, IntegersTruncateAndSaturateInsteadOfWrapping)
{
    // The fraction is cut towards zero, so -7.9 gives -7 and not -8. Values beyond the int range
    // stop at its nearest end, for numeric texts as well as for numbers.
    const struct { juce::var value; int expected; } cases[] = {
        { juce::var (7.9), 7 },
        { juce::var (-7.9), -7 },
        { juce::var (1e12), std::numeric_limits<int>::max() },
        { juce::var (-1e12), std::numeric_limits<int>::min() },
        { juce::var ((juce::int64) 4294967303LL), std::numeric_limits<int>::max() },   // 2^32 + 7 would wrap to 7
        { juce::var ("4294967303"), std::numeric_limits<int>::max() },
    };
    for (const auto& c : cases)
        EXPECT_EQ (AssistantToolArgs::integer (c.value), c.expected) << juce::JSON::toString (c.value, true);
}

TEST (AssistantToolArgs, CamelCaseWinsOverSnakeCaseAndNonObjectsHaveNoArguments)
{
    // Both spellings of the start are present, and the first name passed to find wins with 10. The
    // end exists in snake case alone, so the second name serves as the fallback and gives 30.
    const auto args = argsObject (R"({"startTick": 10, "start_tick": 20, "end_tick": 30})");
    EXPECT_EQ ((int) AssistantToolArgs::find (args, "startTick", "start_tick").value, 10);
    EXPECT_EQ ((int) AssistantToolArgs::find (args, "endTick", "end_tick").value, 30);
    EXPECT_FALSE (AssistantToolArgs::find (args, "clipId", "clip_id").present);
    // A string equal to the key and an array holding a matching object both count as having no
    // arguments: find looks for keys in an object, and does not search inside arrays.
    EXPECT_FALSE (AssistantToolArgs::find (juce::var ("startTick"), "startTick").present);
    EXPECT_FALSE (AssistantToolArgs::find (argsObject (R"([{"startTick":1}])"), "startTick").present);
}

TEST (AssistantToolArgs, ToolLinesListTheArgumentsAndCutLongOnes)
{
    EXPECT_EQ (AssistantToolArgs::toolLine ("set_volume", argsObject (R"({"trackId":"Bass","volume":0.8})")),
               juce::String::fromUTF8 ("\xe2\x97\x8f set_volume(trackId: Bass, volume: 0.8)"));
    // An argument whose text is blank is left out, and a line break inside a value becomes a
    // space, so the call stays on one line.
    EXPECT_EQ (AssistantToolArgs::toolLine ("recommend_vst", argsObject (R"({"category":"  ","useCase":"two\nlines"})")),
               juce::String::fromUTF8 ("\xe2\x97\x8f recommend_vst(useCase: two lines)"));
    // Arguments that are not an object leave the bare tool name, without empty parentheses.
    EXPECT_EQ (AssistantToolArgs::toolLine ("export_midi", juce::var ("scope")), juce::String::fromUTF8 ("\xe2\x97\x8f export_midi"));

    // Flags read as words in the interface's language; the string "1" stays as the model wrote it.
    const auto flags = argsObject (R"({"prompt":"a waltz","edit_existing":false,"muteOthers":true,"bars":"1"})");
    {
        ScopedLanguage english (false);
        EXPECT_EQ (AssistantToolArgs::toolLine ("compose", flags),
                   juce::String::fromUTF8 ("\xe2\x97\x8f compose(prompt: a waltz, edit_existing: false, muteOthers: true, bars: 1)"));
    }
    ScopedLanguage japanese (true);
    EXPECT_EQ (AssistantToolArgs::toolLine ("compose", flags),
               juce::String::fromUTF8 ("\xe2\x97\x8f compose(prompt: a waltz, edit_existing: いいえ, muteOthers: はい, bars: 1)"));

    // A 100-character value shows its first 57 characters.
    const auto longValue = juce::String::repeatedString ("a", 100);
    // The juce::var made from this pointer shares ownership by reference count, so the object
    // needs no delete.
    auto* one = new juce::DynamicObject();
    one->setProperty ("prompt", longValue);
    EXPECT_EQ (AssistantToolArgs::toolLine ("compose", juce::var (one)),
               juce::String::fromUTF8 ("\xe2\x97\x8f compose(prompt: ") + longValue.substring (0, 57) + "...)");

    // Items joined past 160 characters are cut to 157.
    auto* many = new juce::DynamicObject();
    // Each item is 46 characters, "key0: " plus 40, and six of them with five separators make 286,
    // well past 160. The single values stay below the length at which they would be shortened
    // themselves, so this exercises the limit on the whole list alone.
    for (int i = 0; i < 6; ++i)
        many->setProperty ("key" + juce::String (i), juce::String::repeatedString ("v", 40));
    const auto line = AssistantToolArgs::toolLine ("set_track_eq", juce::var (many));
    // Takes the text between the first opening parenthesis and the final closing one, as the limit
    // applies to the arguments without the tool name. 157 characters plus the three dots make 160.
    const auto inside = line.fromFirstOccurrenceOf ("(", false, false).dropLastCharacters (1);
    EXPECT_EQ (inside.length(), 160);
    EXPECT_TRUE (inside.startsWith ("key0: " + juce::String::repeatedString ("v", 40) + ", key1: "));
    EXPECT_TRUE (inside.endsWith ("..."));
}

TEST (AssistantToolArgs, GridNamesAndAmounts)
{
    // A quarter is ppq ticks and the finer grids divide it: an eighth at 96 is 48. The result is
    // never below one tick in these rows, for example a thirty-second at ppq 4, where 4 / 8 would
    // round down to 0.
    const struct { const char* name; int ppq; int ticks; } grids[] = {
        { "1/4", 480, 480 }, { "beat", 480, 480 }, { "1/8", 480, 240 }, { "eighth", 96, 48 },
        { "1/16", 480, 120 }, { "1/32", 480, 60 }, { "thirty-second", 4, 1 }, { "", 1, 1 }, { "1/8", 1, 1 },
    };
    for (const auto& g : grids)
        EXPECT_EQ (AssistantToolArgs::gridTicksForName (g.name, g.ppq), g.ticks) << g.name << " at " << g.ppq;

    // The expected -1 stands for no result, which cannot be mistaken for an amount because amounts
    // lie between 0 and 100. Numbers are truncated and clamped, so 49.9 gives 49 and -5 gives 0.
    // Texts are stricter: digits with an optional percent sign, so "-10" and "50.5" are refused,
    // while an empty text or a lone "%" reads as 0.
    const struct { juce::var value; int expected; } amounts[] = {
        { juce::var ("75%"), 75 }, { juce::var (" 75 % "), 75 }, { juce::var (150), 100 }, { juce::var (49.9), 49 },
        { juce::var (-5), 0 }, { juce::var (""), 0 }, { juce::var ("99999999999999"), 100 }, { juce::var ("-10"), -1 },
        { juce::var ("50.5"), -1 }, { juce::var ("%"), 0 }, { juce::var ("half"), -1 }, { juce::var (true), -1 },
    };
    for (const auto& a : amounts)
        EXPECT_EQ (AssistantToolArgs::amountPercent (a.value).value_or (-1), a.expected) << juce::JSON::toString (a.value, true);
}

TEST (AssistantToolArgs, ClipReferences)
{
    MusicTrack track;
    for (const auto* name : { "Intro", "Verse", "Chorus" })
    {
        MusicClip clip;
        clip.id = juce::String ("clip-") + name;
        clip.name = name;
        track.clips.push_back (clip);
    }
    track.clips[2].name = "7";   // a name that reads as a number is found as a name first

    // Both finders try the id and then the name, ignoring case in the name. Quantize also accepts
    // a position counted from 1, so "2" gives index 1, with "0" taken as the first clip too. Move
    // refuses positions. "4" exceeds the three clips, and the 20-digit number must be refused
    // rather than wrap into a valid index. "7" gives 2 in both, because the third clip bears that
    // name.
    const struct { const char* reference; int quantize; int move; } cases[] = {
        { "clip-Verse", 1, 1 }, { "verse", 1, 1 }, { "2", 1, -1 }, { "+2", 1, -1 }, { "0", 0, -1 },
        { "-1", -1, -1 }, { "4", -1, -1 }, { "7", 2, 2 }, { "", -1, -1 }, { "99999999999999999999", -1, -1 },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (AssistantToolArgs::findClipForQuantize (track, c.reference), c.quantize) << c.reference;
        EXPECT_EQ (AssistantToolArgs::findClipForMove (track, c.reference), c.move) << c.reference;
    }

    // Leaves just "Intro". An empty reference is then unambiguous for a move, but quantize still
    // refuses it.
    track.clips.resize (1);
    EXPECT_EQ (AssistantToolArgs::findClipForMove (track, ""), 0) << "an only clip needs no reference to move";
    EXPECT_EQ (AssistantToolArgs::findClipForQuantize (track, ""), -1);
}

TEST (AssistantToolArgs, ComposeResultsEditInPlaceByModeFlagIntentAndRequest)
{
    // The third state of the flag: nothing was said about editing, which differs from an explicit
    // false.
    const auto none = std::optional<bool>();
    // The mode is weighed first, then the flag, the declared intent and the wording. In Auto (3),
    // a true flag edits in place for "anything" but loses to "write a brand new song". Without a
    // flag, a request to correct wrong notes is enough with no declaration, whereas a declared
    // "new_song" prevents editing even for "fix the melody".
    const struct { int mode; std::optional<bool> editExisting; const char* intent; const char* request; bool inPlace; } cases[] = {
        { 4, false, "new_song", "write a brand new song", true },   // Arrange always edits in place
        { 4, none, "", "add a bass line", true },
        { 1, false, "edit_in_place", "fix the melody", false },      // Compose without the flag never
        { 1, none, "edit_in_place", "fix the melody", false },
        { 1, true, "", "anything", true },
        { 3, true, "", "anything", true },
        { 3, true, "edit_in_place", "fix the melody", true },
        { 3, true, "edit_in_place", "write a brand new song", false },
        { 3, false, "", "write a waltz", false },
        // A tool call that said not to edit is never overruled by the reply's declaration.
        { 3, false, "edit_in_place", "write a waltz", false },
        { 5, false, "edit_in_place", "fix the melody", false },
        { 3, false, "append", "write a waltz", false },
        // A request to add a part, or to keep the music, keeps the tab's clips whatever is declared.
        { 3, true, "edit_in_place", "Compose a bass line for this song, keep everything else", false },
        { 3, true, "", u8"メロディは今ので十分、ベースを作曲して", false },
        { 3, none, "edit_in_place", u8"メロディは今ので十分、ベースを作曲して", false },
        { 3, none, "edit_in_place", "Compose a bass line for this song, keep everything else", false },
        { 3, none, "edit_in_place", "continue the song", false },
        // Requests composed directly follow the declaration and the wording.
        { 3, none, "edit_in_place", "make the chorus brighter", true },
        { 3, none, "edit_in_place", "Change the bass line, keep everything else", true },
        { 3, none, "", u8"ベースの弾き間違いを直して", true },
        { 3, none, "", "write a waltz", false },
        { 3, none, "new_song", "fix the melody", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ConversationRules::composeEditsInPlace (c.mode, c.editExisting, c.intent, juce::String::fromUTF8 (c.request)), c.inPlace)
            << c.mode << " " << (c.editExisting ? (*c.editExisting ? "true" : "false") : "none") << " " << c.intent << " " << c.request;
}
