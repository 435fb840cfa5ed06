/*
 * Pins how the engine turns history, attachments and MIDI files into message text. Cutting uses
 * one helper, truncateForPromptCap, whose marker reappears in the history and attachment tests.
 * For a chat request, text files are appended to the user text while images and audio become
 * separate content parts; for a local agent, images are written to a folder with
 * writeImageAttachmentsToDir and their paths go into one prompt from buildCliUserPrompt. The MIDI
 * tests write real files to disk and check the line-based summary, including its limit of 2000
 * note lines.
 */
#include "ai/AISuggestionEngine.h"
#include "ai/EngineSettings.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <juce_audio_basics/juce_audio_basics.h>
#include <sys/stat.h>

namespace
{
    // The ellipsis is three bytes in UTF-8 but one character, which makes the marker 1 + 11 = 12
    // characters long. The budget sums below depend on that.
    const juce::String kMarker = juce::String::fromUTF8 ("\xe2\x80\xa6") + "[truncated]";

    using Attachment = AISuggestionEngine::PromptAttachment;

    Attachment textAttachment (const juce::String& name, const juce::String& text)
    {
        return { name, text, {}, {} };
    }

    // The data is zero-filled, so its base64 form is predictable: 3 bytes give AAAA and 4 bytes
    // give AAAAAA==.
    Attachment mediaAttachment (const juce::String& name, const juce::String& mimeType, size_t bytes = 4)
    {
        juce::MemoryBlock data (bytes, true);
        return { name, {}, mimeType, data };
    }

    int modeOf (const juce::File& file)
    {
        // Starts zeroed, so if stat fails the mode is 0 and does not match the permissions a test
        // expects.
        struct stat info {};
        ::stat (file.getFullPathName().toRawUTF8(), &info);
        // Masks out the file type bits, leaving the permissions to compare with an octal number.
        return (int) (info.st_mode & 0777);
    }

    // One track per entry, each holding that many notes a quarter apart.
    juce::File writeMidiFile (const juce::String& name, std::initializer_list<int> notesPerTrack)
    {
        juce::MidiFile file;
        // 96 ticks per quarter match the step of i * 96 below, and each note lasts 48 ticks, half
        // of its quarter.
        file.setTicksPerQuarterNote (96);
        int trackNumber = 0;
        for (int notes : notesPerTrack)
        {
            juce::MidiMessageSequence track;
            ++trackNumber;
            // The tempo stands in the first track alone. 600000 microseconds per quarter are
            // 60000000 / 600000 = 100 bpm.
            if (trackNumber == 1)
                track.addEvent (juce::MidiMessage::tempoMetaEvent (600000));   // 100 bpm
            // Meta event type 3 is the track name.
            track.addEvent (juce::MidiMessage::textMetaEvent (3, "Part " + juce::String (trackNumber)));
            // Channel and program differ from the track number, so a summary that mixes them up is
            // caught: track 1 plays on channel 2 with program 41.
            track.addEvent (juce::MidiMessage::programChange (trackNumber + 1, 40 + trackNumber));
            for (int i = 0; i < notes; ++i)
            {
                track.addEvent (juce::MidiMessage::noteOn (trackNumber + 1, 60, (juce::uint8) 100), i * 96);
                track.addEvent (juce::MidiMessage::noteOff (trackNumber + 1, 60), i * 96 + 48);
            }
            track.updateMatchedPairs();
            file.addTrack (track);
        }

        auto target = TestSupport::freshFolder ("midi").getChildFile (name);
        // A FileOutputStream appends to a file that already exists, so the target has to be new.
        // Its buffer is flushed when the stream is destroyed on return, before the caller reads
        // the file.
        juce::FileOutputStream stream (target);
        file.writeTo (stream, 1);
        return target;
    }

    int countLinesStartingWith (const juce::String& text, const juce::String& prefix)
    {
        int count = 0;
        for (const auto& line : juce::StringArray::fromLines (text))
            if (line.startsWith (prefix))
                ++count;
        return count;
    }
}

TEST (PromptMessages, TruncationKeepsTheCapAndMarksTheCut)
{
    // A cap of 0 means no limit. A text exactly as long as the cap is left alone, and the marker
    // comes on top of the cap: four kept characters make a result of sixteen.
    EXPECT_EQ (AISuggestionEngine::truncateForPromptCap ("abcdef", 0), "abcdef");
    EXPECT_EQ (AISuggestionEngine::truncateForPromptCap ("abcdef", 6), "abcdef");
    EXPECT_EQ (AISuggestionEngine::truncateForPromptCap ("abcdef", 4), "abcd" + kMarker);
    EXPECT_EQ (kMarker.length(), 12);
}

TEST (PromptMessages, HistoryKeepsTheLastTwelveUserAndAssistantTurnsCapped)
{
    AISuggestionEngine engine;
    for (int i = 0; i < 20; ++i)
    {
        // The blanks around "user" must be trimmed before the role is compared and sent, as
        // turns[1] checks below.
        juce::String role = i % 2 == 0 ? " user " : "assistant";
        juce::String content = "turn " + juce::String (i);
        // Turns 3 and 10 get a role that is not sent and turn 15 gets no text. They must be
        // dropped before the last twelve are chosen, or fewer than twelve would be left.
        if (i == 3 || i == 10)
            role = "system";
        if (i == 15)
            content.clear();
        engine = reconfigured (engine, [&] (auto& s) { s.conversationHistory.push_back ({ role, content }); });
    }
    engine = reconfigured (engine, [&] (auto& s) { s.conversationHistory.push_back ({ "assistant", juce::String::repeatedString ("x", 9000) }); });

    const auto turns = engine.collectCappedHistoryTurns();
    ASSERT_EQ (turns.size(), 12u);
    // 18 kept turns: the six oldest go, so the first one sent is turn 7.
    EXPECT_EQ (turns.front().content, "turn 7");
    EXPECT_EQ (turns.front().role, "assistant");
    EXPECT_EQ (turns[1].role, "user");
    // The cap holds for each turn: 8000 of the 9000 characters stay, followed by the marker.
    EXPECT_EQ (turns.back().content, juce::String::repeatedString ("x", 8000) + kMarker);
    for (const auto& turn : turns)
        EXPECT_NE (turn.content, "turn 15");

    juce::Array<juce::var> messages;
    engine.appendConversationHistoryToMessages (messages);
    ASSERT_EQ (messages.size(), 12);
    EXPECT_EQ (juce::JSON::toString (messages[0], true), "{\"role\": \"assistant\", \"content\": \"turn 7\"}");
}

TEST (PromptMessages, InlineTextAttachmentsShareOneBudget)
{
    AISuggestionEngine engine;
    // Each file of 60000 characters is over the limit of 50000 for one file, and together they are
    // over the 150000 that all files share.
    for (auto letter : { "a", "b", "c", "d" })
        engine = reconfigured (engine, [&] (auto& s) { s.attachments.push_back (textAttachment (juce::String (letter) + ".txt", juce::String::repeatedString (letter, 60000))); });

    const auto content = engine.buildUserContentWithAttachments ("Please look");
    const auto fence = juce::String ("```");
    // The marker counts against the shared budget, so each of the first two files uses 50012 and
    // the third gets 150000 - 100024 = 49976 characters. The fourth leaves no trace, not even its
    // heading.
    const auto expected = "Please look"
                        + ("\n\n[Attached file: a.txt]\n" + fence + "\n" + juce::String::repeatedString ("a", 50000) + kMarker + "\n" + fence)
                        + ("\n\n[Attached file: b.txt]\n" + fence + "\n" + juce::String::repeatedString ("b", 50000) + kMarker + "\n" + fence)
                        + ("\n\n[Attached file: c.txt]\n" + fence + "\n" + juce::String::repeatedString ("c", 150000 - 2 * 50012) + kMarker + "\n" + fence);
    EXPECT_EQ (content, expected);   // the fourth file finds the budget spent

    // No media: the message content is the same plain string.
    EXPECT_TRUE (engine.buildUserMessageContentVar ("Please look").isString());
}

TEST (PromptMessages, MediaAttachmentsBecomeImageAndAudioParts)
{
    AISuggestionEngine engine;
    engine = reconfigured (engine, [&] (auto& s) { s.attachments = { textAttachment ("notes.txt", "hello"),
                           mediaAttachment ("shot.png", "image/png", 3),
                           mediaAttachment ("take.mp3", "audio/mpeg; codecs=mp3"),
                           mediaAttachment ("take.wav", "Audio/WAV"),
                           mediaAttachment ("take.m4a", "audio/mp4"),
                           mediaAttachment ("clip.mov", "video/quicktime"),
                           mediaAttachment ("huge.png", "image/png", 20971521) }; });

    const auto content = engine.buildUserMessageContentVar ("hi");
    ASSERT_TRUE (content.isArray());
    // One text part, one image and three audio parts. The video has no part of its own, and
    // neither has the image of 20971521 bytes, one byte more than 20 MiB.
    ASSERT_EQ (content.size(), 5);
    EXPECT_EQ (content[0]["type"].toString(), "text");
    EXPECT_TRUE (content[0]["text"].toString().startsWith ("hi\n\n[Attached file: notes.txt]"));
    EXPECT_EQ (content[1]["type"].toString(), "image_url");
    EXPECT_EQ (content[1]["image_url"]["url"].toString(), "data:image/png;base64,AAAA");
    // The types behind these formats include one with a codecs parameter and one in mixed case, so
    // neither may keep an attachment from being recognised.
    const char* formats[] = { "mp3", "wav", "m4a" };
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (content[2 + i]["type"].toString(), "input_audio");
        EXPECT_EQ (content[2 + i]["input_audio"]["format"].toString(), formats[i]);
        EXPECT_EQ (content[2 + i]["input_audio"]["data"].toString(), "AAAAAA==");
    }

    // Only unusable media: the plain string again.
    engine = reconfigured (engine, [&] (auto& s) { s.attachments = { mediaAttachment ("clip.mov", "video/quicktime") }; });
    // Returning to a plain string also means that the skipped video is not mentioned in the text.
    EXPECT_EQ (engine.buildUserMessageContentVar ("hi"), juce::var ("hi"));
}

TEST (PromptMessages, ImageAttachmentsAreWrittenPrivatelyUnderSafeUniqueNames)
{
    const auto workspace = TestSupport::freshFolder ("workspace");
    const auto attachmentsFolder = workspace.getChildFile ("attachments");
    const auto stale = attachmentsFolder.getChildFile ("oldstuff");
    const auto recent = attachmentsFolder.getChildFile ("recent");
    ASSERT_TRUE (stale.createDirectory() && recent.createDirectory());
    // Set after the folder exists, since creating it stamps the current time. Two hours is old
    // enough to be cleared by the next write, while the folder made just now has to survive.
    stale.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::hours (2));

    AISuggestionEngine engine;
    engine = reconfigured (engine, [&] (auto& s) { s.attachments = { mediaAttachment (juce::String::fromUTF8 ("my shot \xe5\x86\x99\xe7\x9c\x9f.png"), "image/png"),
                           mediaAttachment ("my*shot?!?.png", "image/png"),
                           mediaAttachment ("...", "IMAGE/jpeg"),
                           mediaAttachment ("take.wav", "audio/wav"),
                           textAttachment ("notes.txt", "text") }; });

    const auto paths = engine.writeImageAttachmentsToDir (workspace);
    // Images alone are written. The audio and text attachments are skipped, and the type
    // IMAGE/jpeg counts despite its capitals.
    ASSERT_EQ (paths.size(), 3);
    const juce::File first (paths[0]);
    // Each blank and each character outside ASCII turns into one underscore, so the blank and the
    // two kanji before the extension give three.
    EXPECT_EQ (first.getFileName(), "my_shot___.png");
    // The second name cleans up to the same my_shot___.png, so _1 is put before the extension to
    // keep the first file from being overwritten.
    EXPECT_EQ (juce::File (paths[1]).getFileName(), "my_shot____1.png");
    // A name of dots alone leaves nothing usable and is replaced by a fixed word.
    EXPECT_EQ (juce::File (paths[2]).getFileName(), "image");
    // The files lie one level below attachments, in a subfolder with a name of eight characters.
    EXPECT_EQ (first.getParentDirectory().getParentDirectory(), attachmentsFolder);
    EXPECT_EQ (first.getParentDirectory().getFileName().length(), 8);
    EXPECT_EQ (first.getSize(), 4);

    // The owner alone may read the files and enter their folder.
    EXPECT_EQ (modeOf (first), 0600);
    EXPECT_EQ (modeOf (first.getParentDirectory()), 0700);
    EXPECT_FALSE (stale.exists());
    EXPECT_TRUE (recent.exists());

    engine = reconfigured (engine, [&] (auto& s) { s.attachments = { textAttachment ("notes.txt", "text") }; });
    EXPECT_TRUE (engine.writeImageAttachmentsToDir (workspace).isEmpty());
}

TEST (PromptMessages, LocalAgentPromptCarriesHistoryImagesAndTextAttachments)
{
    AISuggestionEngine engine;
    // Without history or attachments the prompt passes through unchanged, with no headings or
    // separators.
    EXPECT_EQ (engine.buildCliUserPrompt ("Compose", {}), "Compose");

    engine = reconfigured (engine, [&] (auto& s) { s.conversationHistory = { { "user", "make a song" }, { "assistant", "done" } }; });
    engine = reconfigured (engine, [&] (auto& s) { s.attachments = { mediaAttachment ("shot.png", "image/png"), mediaAttachment ("take.wav", "audio/wav"),
                           textAttachment ("lyrics.txt", "la la") }; });

    // The request comes last here, whereas the chat content starts with it. Images are named by
    // the paths handed in, audio is replaced by a note that it cannot be passed on, and text files
    // are inlined as in the chat form.
    EXPECT_EQ (engine.buildCliUserPrompt ("Compose", { "/w/attachments/abcd1234/shot.png" }),
               "CONVERSATION SO FAR (context, oldest first):\n"
               "USER: make a song\n"
               "ASSISTANT: done\n"
               "---\n"
               "ATTACHED IMAGE FILES (use your file reading tool to view them):\n"
               "/w/attachments/abcd1234/shot.png\n"
               "[Media attachment take.wav (audio/wav) cannot be passed to this model route]\n"
               "\n[Attached file: lyrics.txt]\n```\nla la\n```\n"
               "Compose");
}

TEST (PromptMessages, MidiSummaryListsEveryTrackAndSharesTheNoteLines)
{
    const auto summary = AISuggestionEngine::describeMidiFileForPrompt (writeMidiFile ("three.mid", { 1500, 0, 1200 }));
    const auto lines = juce::StringArray::fromLines (summary);

    EXPECT_EQ (lines[0], "MIDI FILE: three.mid");
    EXPECT_EQ (lines[1], "format=1 tracks=3 ppq=96 tempo=100.0");
    // A track line is followed by its notes, each written as start tick, pitch, velocity and
    // duration.
    EXPECT_EQ (lines[2], "TRACK 1 name=\"Part 1\" channel=2 program=41 notes=1500");
    EXPECT_EQ (lines[3], "n 0 60 100 48");
    EXPECT_EQ (lines[4], "n 96 60 100 48");
    // The silent track has a program change on channel 3 but reports channel 0, so the channel is
    // taken from notes while the program is read without them.
    EXPECT_TRUE (summary.contains ("\nTRACK 2 name=\"Part 2\" channel=0 program=42 notes=0\nTRACK 3 "));

    // Two tracks play, so each gets 1000 of the 2000 lines.
    EXPECT_EQ (countLinesStartingWith (summary, "n "), 2000);
    // One closing line covers the whole file: 500 notes left out of the first track and 200 of the
    // third.
    EXPECT_TRUE (summary.endsWith ("\n(+700 more notes omitted)\n"));
}

TEST (PromptMessages, MidiSummaryNamesTracksInRepairedTextHeldToANamesLength)
{
    // Track names of bytes no reader checked: lone continuation bytes, and 100000 characters.
    const juce::uint8 strayBytes[] = { 0xff, 0x03, 0x05, 'Z', 0x83, '`', 0x80, 'H' };
    juce::MidiFile file;
    file.setTicksPerQuarterNote (96);
    for (const auto& nameEvent : { juce::MidiMessage (strayBytes, (int) sizeof (strayBytes)),
                                   juce::MidiMessage::textMetaEvent (3, juce::String::repeatedString ("x", 100000)) })
    {
        juce::MidiMessageSequence track;
        track.addEvent (nameEvent);
        track.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        track.addEvent (juce::MidiMessage::noteOff (1, 60), 48);
        file.addTrack (track);
    }
    const auto target = TestSupport::freshFolder ("midi-names").getChildFile ("names.mid");
    {
        // The inner scope destroys the stream, which flushes its buffer, before the summary below
        // opens the file.
        juce::FileOutputStream stream (target);
        file.writeTo (stream, 1);
    }

    const auto lines = juce::StringArray::fromLines (AISuggestionEngine::describeMidiFileForPrompt (target));
    // Each stray byte becomes one replacement character, ef bf bd in UTF-8, and the readable
    // characters around it stay. A track without a program change reports program -1.
    EXPECT_EQ (lines[2], juce::String::fromUTF8 ("TRACK 1 name=\"Z\xef\xbf\xbd`\xef\xbf\xbdH\" channel=1 program=-1 notes=1"));
    const auto second = lines.indexOf ("n 0 60 100 48", false, 3) + 1;
    // A plain condition is tested because EXPECT_EQ would print both long strings in full. The
    // message shows 60 characters and the length, enough to see whether the name was cut at 512.
    EXPECT_TRUE (lines[second] == "TRACK 2 name=\"" + juce::String::repeatedString ("x", 512) + "\" channel=1 program=-1 notes=1")
        << lines[second].substring (0, 60) << " (" << lines[second].length() << " characters)";
}

TEST (PromptMessages, MidiSummaryOfOneLongTrackAndOfUnreadableFiles)
{
    // A single playing track may use all 2000 note lines.
    const auto summary = AISuggestionEngine::describeMidiFileForPrompt (writeMidiFile ("long.mid", { 2500 }));
    EXPECT_EQ (countLinesStartingWith (summary, "n "), 2000);
    // The last note listed is index 1999, at tick 1999 * 96 = 191904.
    EXPECT_TRUE (summary.endsWith ("\nn 191904 60 100 48\n(+500 more notes omitted)\n"));

    const auto folder = TestSupport::freshFolder ("not-midi");
    const auto text = folder.getChildFile ("text.mid");
    ASSERT_TRUE (text.replaceWithText ("not a midi file"));
    // A file that cannot be parsed and one that does not exist give the same empty summary, so a
    // caller cannot tell the two apart from the text.
    EXPECT_TRUE (AISuggestionEngine::describeMidiFileForPrompt (text).isEmpty());
    EXPECT_TRUE (AISuggestionEngine::describeMidiFileForPrompt (folder.getChildFile ("missing.mid")).isEmpty());
}
