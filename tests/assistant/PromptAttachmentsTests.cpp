/*
 * Checks how files chosen or pasted for a prompt are sorted into attachments and warnings, and how
 * clipboard text and pasted images turn into files. Media arrives as bytes with a MIME type, while
 * text and MIDI arrive as text, and a file that cannot be used is skipped without stopping the
 * rest. The tests work on real files in fresh folders. The warnings are compared word for word, so
 * the interface language is set before collecting.
 */
#include "assistant/ClipboardFiles.h"
#include "assistant/PromptAttachments.h"
#include "support/ScopedLanguage.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
    constexpr juce::int64 kMiB = 1024 * 1024;

    /** A file of `size` bytes that takes no disk space beyond its first bytes. */
    juce::File sparseFile (const juce::File& folder, const juce::String& name, juce::int64 size)
    {
        // One byte is written and the file is then stretched to the wanted size. The added part
        // reads as zeros, which lets a 21 MB case run without writing 21 MB.
        const auto file = folder.getChildFile (name);
        file.replaceWithText ("x");
        EXPECT_EQ (::truncate (file.getFullPathName().toRawUTF8(), (off_t) size), 0);
        return file;
    }

    juce::File attachmentMidiFile (const juce::File& folder, const juce::String& name)
    {
        juce::MidiMessageSequence track;
        track.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0.0);
        // At 480 ticks per quarter note, the single note lasts one quarter.
        track.addEvent (juce::MidiMessage::noteOff (1, 60), 480.0);
        juce::MidiFile midi;
        midi.setTicksPerQuarterNote (480);
        midi.addTrack (track);
        const auto file = folder.getChildFile (name);
        // The stream is closed when the function returns, so the caller gets a file whose contents
        // are already written out.
        juce::FileOutputStream out (file);
        midi.writeTo (out);
        return file;
    }

    juce::StringArray namesOf (const PromptAttachments::Collected& collected)
    {
        juce::StringArray names;
        for (const auto& attachment : collected.attachments)
            names.add (attachment.name);
        return names;
    }
}

TEST (PromptAttachments, MediaLimitsApplyPerFileAndToTheWholeRequest)
{
    ScopedLanguage english (false);
    const auto folder = TestSupport::freshFolder ("media-limits");

    struct Case
    {
        const char* label;
        std::vector<std::pair<const char*, juce::int64>> files;
        bool localAgent;
        juce::StringArray attached;
        juce::StringArray warnings;
    };
    // Files are taken in order: 10 + 10 MB fit under 25, and a third 10 would make 30. A skipped
    // file does not count towards the total: 13 MB of image is refused, yet 13 MB of audio still
    // goes in, although both would make 26. The text limit covers MIDI files too, and a local
    // agent takes images but no audio.
    const Case cases[] = {
        { "total", { { "a.png", 10 * kMiB }, { "b.png", 10 * kMiB }, { "c.png", 10 * kMiB } }, false, { "a.png", "b.png" },
          { "c.png was skipped: total media attachment size limit (25 MB) reached." } },
        { "image limit", { { "big.png", 13 * kMiB }, { "big.wav", 13 * kMiB } }, false, { "big.wav" },
          { "big.png is too large to attach and was skipped (max 12 MB)." } },
        { "audio limit", { { "long.flac", 21 * kMiB } }, false, {},
          { "long.flac is too large to attach and was skipped (max 20 MB)." } },
        { "local agent", { { "take.mp3", kMiB }, { "shot.png", kMiB } }, true, { "shot.png" },
          { "take.mp3 was skipped: audio attachments need an audio-capable API model (e.g. Gemini), not a CLI model." } },
        { "capitals", { { "SHOT.PNG", kMiB } }, false, { "SHOT.PNG" }, {} },
        { "text limit", { { "notes.txt", 600 * 1024 }, { "song.mid", 600 * 1024 } }, false, {},
          { "notes.txt is too large to attach (max 512 KB) and was skipped.", "song.mid is too large to attach (max 512 KB) and was skipped." } },
    };

    for (const auto& c : cases)
    {
        // The label is added to failures in this pass, including those in the loop over the
        // attachments.
        SCOPED_TRACE (c.label);
        std::vector<juce::File> files;
        for (const auto& [name, size] : c.files)
            files.push_back (sparseFile (folder, name, size));

        const auto collected = PromptAttachments::collect (files, c.localAgent);
        EXPECT_EQ (namesOf (collected), c.attached);
        EXPECT_EQ (collected.warnings, c.warnings);
        for (const auto& attachment : collected.attachments)
        {
            // The bytes must be the whole file, never a part cut to fit a limit.
            EXPECT_EQ ((juce::int64) attachment.data.getSize(), folder.getChildFile (attachment.name).getSize());
            EXPECT_EQ (attachment.mimeType, PromptAttachments::mimeTypeFor (folder.getChildFile (attachment.name)));
            EXPECT_TRUE (attachment.text.isEmpty());
        }
    }
    EXPECT_EQ (PromptAttachments::mimeTypeFor (juce::File ("/x/SHOT.PNG")), "image/png");
    EXPECT_EQ (PromptAttachments::mimeTypeFor (juce::File ("/x/a.jpeg")), "image/jpeg");
    EXPECT_EQ (PromptAttachments::mimeTypeFor (juce::File ("/x/a.txt")), "");
}

TEST (PromptAttachments, TextAndMidiFilesArriveAsTextAndOddFilesAreNamedInWarnings)
{
    ScopedLanguage english (false);
    const auto folder = TestSupport::freshFolder ("text-files");

    // The capital extension checks that MIDI files are recognised whatever the case.
    const auto midi = attachmentMidiFile (folder, "riff.MID");
    const auto notMidi = folder.getChildFile ("broken.midi");
    notMidi.replaceWithText ("not a midi file");
    // An extension that is not a known text type is still accepted when the contents read as text.
    const auto script = folder.getChildFile ("lyrics.cfg");
    script.replaceWithText ("verse one");
    const auto binary = folder.getChildFile ("blob.txt");
    // The length is given explicitly because the data holds a zero byte, which is what marks it as
    // binary; as a C string it would end after "ab".
    binary.replaceWithData ("ab\0cd", 5);
    const auto malformed = folder.getChildFile ("bad.txt");
    // Two bytes that are not valid UTF-8 but no zero byte: the file is still text, and is repaired
    // rather than refused.
    malformed.replaceWithData ("ok \xff\xfe end", 9);
    const auto withMark = folder.getChildFile ("bom.txt");
    withMark.replaceWithData ("\xef\xbb\xbfhello", 8);
    const auto fifo = folder.getChildFile ("x.txt");
    // Opening a pipe for reading waits for a writer, and there is none here. It has to be
    // recognised before it is opened, or the test would hang.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto gone = folder.getChildFile ("gone.txt");

    const auto collected = PromptAttachments::collect ({ midi, notMidi, script, binary, malformed, withMark, fifo, gone }, false);

    // Attachments and warnings each keep the order of the input, which the indices below rely on.
    EXPECT_EQ (namesOf (collected), juce::StringArray ({ "riff.MID", "lyrics.cfg", "bad.txt", "bom.txt" }));
    EXPECT_EQ (collected.warnings, juce::StringArray ({ "broken.midi could not be read as a MIDI file and was skipped.",
                                                        "blob.txt looks like a binary file and was skipped (text files only).",
                                                        "x.txt could not be read and was skipped." }))
        << "a missing file leaves no warning";

    EXPECT_EQ (collected.attachments[0].text, AISuggestionEngine::describeMidiFileForPrompt (midi));
    // Without this check, two empty descriptions would also pass as equal.
    EXPECT_TRUE (collected.attachments[0].text.isNotEmpty());
    EXPECT_EQ (collected.attachments[1].text, "verse one");
    // Each bad byte becomes one replacement character, which is EF BF BD in UTF-8.
    EXPECT_EQ (collected.attachments[2].text, juce::String::fromUTF8 ("ok \xef\xbf\xbd\xef\xbf\xbd end"));
    // The three bytes of the byte order mark are dropped, leaving just the word.
    EXPECT_EQ (collected.attachments[3].text, "hello");
    for (const auto& attachment : collected.attachments)
    {
        EXPECT_TRUE (attachment.mimeType.isEmpty());
        EXPECT_EQ (attachment.data.getSize(), 0u);
    }
}

TEST (PromptAttachments, WarningsFollowTheInterfaceLanguage)
{
    ScopedLanguage japanese (true);
    const auto folder = TestSupport::freshFolder ("japanese-warnings");
    // 13 MB is just over the 12 MB image limit, so one warning is certain.
    const auto collected = PromptAttachments::collect ({ sparseFile (folder, "big.png", 13 * kMiB) }, false);
    EXPECT_EQ (collected.warnings, juce::StringArray (juce::String::fromUTF8 ("big.png は大きすぎるため添付をスキップしました（上限12MB）。")));
}

TEST (ClipboardFiles, UriListsNameOnlyExistingRegularFiles)
{
    // The space in the folder's name makes the URLs carry an escape that must be decoded to find
    // the files.
    const auto folder = TestSupport::freshFolder ("uri list");
    const auto spaced = folder.getChildFile ("my take.wav");
    spaced.replaceWithText ("x");
    const auto plain = folder.getChildFile ("a.txt");
    plain.replaceWithText ("x");
    const auto url = [] (const juce::File& file) { return juce::URL (file).toString (false); };

    // The list mixes a first line that is no URI, both kinds of line ending and a URI with a host
    // name and an unescaped path. The folder, the missing file and the web address must be dropped
    // without stopping the rest.
    const auto list = "copy\n" + url (spaced) + "\r\nfile://localhost" + plain.getFullPathName() + "\n"
                    + url (folder) + "\n" + url (folder.getChildFile ("missing.txt")) + "\nhttp://example.invalid/a.txt\n";
    EXPECT_EQ (ClipboardFiles::filesFromUriList (list), juce::Array<juce::File> ({ spaced, plain }));
}

TEST (ClipboardFiles, PastedImagesTakeTheFirstFreeName)
{
    const auto folder = TestSupport::freshFolder ("pasted");
    // The first name has no number and the next one starts at 2. Each file is created before the
    // following call, so that its name is taken.
    EXPECT_EQ (ClipboardFiles::firstFreeImageFile (folder).getFileName(), "pasted-image.png");
    folder.getChildFile ("pasted-image.png").replaceWithText ("x");
    EXPECT_EQ (ClipboardFiles::firstFreeImageFile (folder).getFileName(), "pasted-image2.png");
    folder.getChildFile ("pasted-image2.png").replaceWithText ("x");
    EXPECT_EQ (ClipboardFiles::firstFreeImageFile (folder).getFileName(), "pasted-image3.png");
}
