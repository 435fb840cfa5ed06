// What an assistant Apply keeps of the song, seen in the saved song file before and after: a request
// to add a part keeps every clip whatever the reply declares, a card that would remove clips says
// how many, and the offline continuation leaves recorded tracks alone and goes on in the song's
// own ticks.
#include "AssistantPanelFixture.h"
#include "ai/TransportTestSupport.h"
#include "main/MainComponent.h"
#include "model/ProjectManager.h"
#include "support/FixtureSong.h"
#include "support/ScopedLanguage.h"
#include "support/SongBuilders.h"

#include <map>
#include <set>

using AIPanelTestSupport::panelChild;
using Response = TestSupport::LocalHttpServer::Response;
using Request = TestSupport::LocalHttpServer::Request;

namespace
{
    /** Whether a track (clip id empty) or a MIDI clip of a track is kept in a song's document. */
    using Keep = std::function<bool (const juce::String& trackId, const juce::String& clipId)>;

    /** A song file's text as one JSON document with only the tracks and MIDI clips `keep` allows,
        its tabs naming their tracks by id, so that songs with tracks added or removed compare. */
    juce::String document (const juce::String& fileText, const Keep& keep)
    {
        auto song = juce::JSON::parse (fileText);
        const auto* tracks = song["tracks"].getArray();
        if (tracks == nullptr)
            return "not a song: " + fileText.substring (0, 200);

        juce::StringArray ids;
        for (const auto& track : *tracks)
            ids.add (track["id"].toString());
        for (auto& tab : *song["tabs"].getArray())
        {
            juce::Array<juce::var> named;
            for (const auto& index : *tab["trackIndices"].getArray())
                if (const auto id = ids[(int) index]; keep (id, {}))
                    named.add (id);
            tab.getDynamicObject()->setProperty ("trackIndices", named);
        }

        juce::Array<juce::var> kept;
        for (const auto& track : *tracks)
        {
            const auto id = track["id"].toString();
            if (! keep (id, {}))
                continue;
            juce::Array<juce::var> clips;
            for (const auto& clip : *track["clips"].getArray())
                if (keep (id, clip["id"].toString()))
                    clips.add (clip);
            track.getDynamicObject()->setProperty ("clips", clips);
            kept.add (track);
        }
        song.getDynamicObject()->setProperty ("tracks", kept);
        return juce::JSON::toString (song);
    }

    /** The tracks of a song file and their MIDI clips, as "track" and "track/clip" ids. */
    std::set<juce::String> partsOf (const juce::String& fileText)
    {
        std::set<juce::String> parts;
        document (fileText, [&parts] (const juce::String& track, const juce::String& clip)
        {
            parts.insert (clip.isEmpty() ? track : track + "/" + clip);
            return true;
        });
        return parts;
    }

    Keep onlyIn (const std::set<juce::String>& parts)
    {
        return [&parts] (const juce::String& track, const juce::String& clip)
        {
            return parts.count (clip.isEmpty() ? track : track + "/" + clip) != 0;
        };
    }

    /** What one song file has that the other has not: tracks by name, MIDI clips by their track's name. */
    struct Added
    {
        juce::StringArray tracks;
        std::map<juce::String, std::vector<juce::var>> clips;
    };

    Added addedBetween (const juce::String& before, const juce::String& after)
    {
        const auto old = partsOf (before);
        Added added;
        const auto song = juce::JSON::parse (after);
        for (const auto& track : *song["tracks"].getArray())
        {
            const auto id = track["id"].toString();
            if (old.count (id) == 0)
            {
                added.tracks.add (track["name"].toString());
                continue;
            }
            for (const auto& clip : *track["clips"].getArray())
                if (old.count (id + "/" + clip["id"].toString()) == 0)
                    added.clips[track["name"].toString()].push_back (clip);
        }
        return added;
    }

    juce::String noteJson (int pitch, int start, int length)
    {
        return R"({"pitch":)" + juce::String (pitch) + R"(,"startTick":)" + juce::String (start) + R"(,"durationTick":)"
             + juce::String (length) + R"(,"velocity":80})";
    }

    /** A compose reply that adds a string pad and an organ over the fixture song's five bars. */
    juce::String twoNewParts()
    {
        juce::StringArray pad, organ;
        for (int bar = 0; bar < 5; ++bar)
        {
            pad.add (noteJson (60, bar * 1920, 1920));
            organ.add (noteJson (48, bar * 1920, 960));
            organ.add (noteJson (55, bar * 1920 + 960, 960));
        }
        return R"({"suggestions":[{"action":"ADD_TRACK","details":{"name":"Strings","role":"pad"}},)"
               R"({"action":"ADD_CLIP","trackId":"Strings","details":{"startTick":0,"lengthTick":9600}},)"
               R"({"action":"ADD_NOTES","trackId":"Strings","details":{"notes":[)" + pad.joinIntoString (",") + "]}},"
               R"({"action":"ADD_TRACK","details":{"name":"Organ","role":"chords"}},)"
               R"({"action":"ADD_CLIP","trackId":"Organ","details":{"startTick":0,"lengthTick":9600}},)"
               R"({"action":"ADD_NOTES","trackId":"Organ","details":{"notes":[)" + organ.joinIntoString (",") + "]}}]}";
    }

    /** A compose reply that writes the fixture song's bass line again on its own track. */
    juce::String bassRewritten()
    {
        juce::StringArray notes;
        for (int beat = 0; beat < 20; ++beat)
            notes.add (noteJson (36 + beat % 4, beat * 480, 400));
        return R"({"suggestions":[{"action":"ADD_CLIP","trackId":"Bass","details":{"startTick":0,"lengthTick":9600}},)"
               R"({"action":"ADD_NOTES","trackId":"Bass","details":{"notes":[)" + notes.joinIntoString (",") + "]}}]}";
    }

    /** A chat reply, as OpenRouter writes it, that calls compose with these arguments. */
    Response composeCall (const juce::var& arguments)
    {
        const auto call = R"({"id":"c1","type":"function","function":{"name":"compose","arguments":)"
                        + juce::JSON::toString (juce::var (juce::JSON::toString (arguments, true))) + "}}";
        return Response::json (R"({"choices":[{"message":{"role":"assistant","content":"On it.","tool_calls":[)" + call + "]}}]}");
    }

    bool callsForTools (const Request& request) { return juce::String (request.body).contains ("\"tools\""); }

    /** A compose reply that aims notes at the fixture song's recorded vocals by every name the
        model has for them (id, name, place in the tab, the current track) and adds a string pad. */
    juce::String notesForTheVocals()
    {
        const auto vocals = juce::String::fromUTF8 ("ボーカル");
        const auto notes = "[" + noteJson (67, 0, 480) + "," + noteJson (69, 480, 480) + "]";
        return R"({"suggestions":[{"action":"ADD_CLIP","trackId":"fixture-track-vocals","details":{"startTick":0,"lengthTick":1920}},)"
               R"({"action":"ADD_NOTES","details":{"notes":)" + notes + "}},"
               R"({"action":"ADD_NOTES","trackId":")" + vocals + R"(","details":{"notes":)" + notes + "}},"
               R"({"action":"REPLACE_NOTES","trackId":"4","details":{"notes":)" + notes + "}},"
               R"({"action":"SET_DRUM_PATTERN","trackId":")" + vocals + R"(","details":{"rows":[{"name":"Kick","pitch":36,"steps":"x..."}]}},)"
               R"({"action":"ADD_NOTES","details":{"trackName":")" + vocals + R"(","notes":)" + notes + "}},"
               R"({"action":"ADD_TRACK","details":{"name":"Strings","role":"pad"}},)"
               R"({"action":"ADD_CLIP","trackId":"Strings","details":{"startTick":0,"lengthTick":9600}},)"
               R"({"action":"ADD_NOTES","trackId":"Strings","details":{"notes":[)" + noteJson (60, 0, 9600) + "]}}]}";
    }
}

// The fixture song (Drums, Bass, Lead and the recorded "ボーカル") opened from its file in a main
// window, its assistant asking OpenRouter on 127.0.0.1 with a personal key.
class AIPanelApplyKeepsTest : public AssistantPanelTest
{
protected:
    AIPanelComponent& startWithSong (const juce::File& file, bool online, const juce::String& composeFormat = "json")
    {
        juce::StringPairArray settings;
        settings.set ("ai.composeFormat", composeFormat);
        if (! online)
            settings.set ("ai.offlineFallbackEnabled", "1");
        auto& panel = start (settings, true);
        if (online)
            storeApiKey ("sk-personal");
        panel.setSelectedModel ("vendor/open");
        AIPanelTestAccess::runJobs (panel);
        songFile = file;
        EXPECT_TRUE (main().openProjectFile (songFile));
        EXPECT_TRUE (hub->settle());
        return panel;
    }

    /** The song saved to its file, as the file then reads. */
    juce::String saved()
    {
        EXPECT_TRUE (main().saveProject());
        return songFile.loadFileAsString();
    }

    /** Opens the fixture song afresh and asks for `request`, the tool chat answered with a compose
        call of that edit flag (none when void) and the compose request with `content`; `before`
        takes the song file as saved before the request. */
    const AIPanelComponent::PendingAiCandidate* askOfTheFixtureSong (const juce::String& request, const juce::var& editExisting,
                                                                    const juce::String& content, juce::String& before,
                                                                    const juce::String& composeFormat = "json")
    {
        hub.reset();
        auto& panel = startWithSong (FixtureSong::writeTo (TestSupport::freshFolder ("apply-keeps")), true, composeFormat);
        before = saved();

        auto* arguments = new juce::DynamicObject();
        arguments->setProperty ("prompt", request);
        if (! editExisting.isVoid())
            arguments->setProperty ("edit_existing", editExisting);
        answer (juce::var (arguments), content);
        return ask (panel, request);
    }

    /** Answers the tool chat with a compose call of these arguments and the compose request with `content`. */
    void answer (const juce::var& arguments, const juce::String& content)
    {
        const auto chat = composeCall (arguments);
        const auto compose = Response::json (TransportTestSupport::wholeReply (content));
        server.setHandler (TransportTestSupport::kOpenRouterPath, [chat, compose] (const Request& request)
        {
            return callsForTools (request) ? chat : compose;
        });
    }

    /** Sends the request and waits until its card is staged and the request has ended. */
    const AIPanelComponent::PendingAiCandidate* ask (AIPanelComponent& panel, const juce::String& request)
    {
        panel.sendPromptText (request, false);
        const bool done = TestSupport::pumpMessagesUntil ([&panel]
        {
            return ! panel.isRequestBusy() && ! panel.getPendingCandidates().empty();
        }, 30000);
        EXPECT_TRUE (done) << panel.getTranscriptText();
        EXPECT_TRUE (TestSupport::deliverPostedCalls());   // the card is laid out
        return done ? &panel.getPendingCandidates().back() : nullptr;
    }

    /** Clicks the last card's Apply and says whether the card took it. */
    bool clickApply (AIPanelComponent& panel)
    {
        const auto index = panel.getPendingCandidates().size() - 1;
        UiInput::click (panelChild<juce::Component> (panel, "candidateOverlay"), panel.buildCandidateHitAreas()[index].apply.getCentre());
        return panel.getPendingCandidates()[index].applied;
    }

    juce::File songFile;
    TestSupport::ScopedEnvironmentVariable openRouterUrl { "BRINDLESTAVE_OPENROUTER_URL", server.baseUrl() + "/" };
};

TEST_F (AIPanelApplyKeepsTest, ARequestToAddAPartKeepsEveryClipOfTheTabWhateverTheReplyDeclares)
{
    if (! UiTestSupport::HeadlessMain::windowsAvailable())
        GTEST_SKIP() << "no display";

    // The tool call's edit flag (absent when void), the declaration that heads the compose reply.
    const struct { bool japanese; const char* request; juce::var editExisting; const char* declared; } cases[] = {
        { true, u8"メロディは今ので十分、ベースを作曲して", false, "INTENT: edit" },
        { false, "Compose a bass line for this song, keep everything else", false, "INTENT: edit" },
        { false, "Compose a bass line for this song, keep everything else", true, "INTENT: edit_in_place" },
        { false, "Compose a bass line for this song, keep everything else", juce::var(), "INTENT: edit" },
        { true, u8"メロディは今ので十分、ベースを作曲して", true, "" },
        { false, "Make it groovier", false, "INTENT: edit" },             // the tool call said not to edit
        { true, u8"もっとノリよくして", false, "INTENT: edit_in_place" },
    };
    for (const auto& c : cases)
    {
        const auto request = juce::String::fromUTF8 (c.request);
        SCOPED_TRACE (request + " edit_existing " + juce::JSON::toString (c.editExisting) + " " + c.declared);
        const ScopedLanguage language (c.japanese);
        juce::String before;
        const auto* card = askOfTheFixtureSong (request, c.editExisting, juce::String (c.declared) + "\n" + twoNewParts(), before);
        ASSERT_NE (card, nullptr);
        auto& panel = *main().getAIPanel();
        EXPECT_FALSE (card->editInPlace);
        EXPECT_EQ (card->changes, "") << "the card warns of nothing: Apply removes nothing";
        ASSERT_TRUE (clickApply (panel)) << panel.getTranscriptText();

        // The song as it was, byte for byte once the two new tracks are set aside.
        const auto after = saved();
        EXPECT_EQ (document (after, onlyIn (partsOf (before))), document (before, onlyIn (partsOf (before))));
        const auto added = addedBetween (before, after);
        EXPECT_EQ (added.tracks, (juce::StringArray { "Strings", "Organ" }));
        EXPECT_TRUE (added.clips.empty()) << "no clip was added to a track the song had";
        hub.reset();
    }
}

TEST_F (AIPanelApplyKeepsTest, ACardWhoseApplyRemovesClipsSaysHowManyBeforeApply)
{
    if (! UiTestSupport::HeadlessMain::windowsAvailable())
        GTEST_SKIP() << "no display";

    // The tab "Song" holds four MIDI clips (Beat, Fill, Clip 2, Melody); the vocals hold sound only.
    // A clip drawn while the card waits is counted too.
    const struct { bool japanese; const char* request; const char* warning; const char* drawnToo; } cases[] = {
        { false, "Fix the wrong notes in the bass", "Apply removes 4 clips", "Apply removes 5 clips" },
        { true, u8"ベースの弾き間違いを直して", u8"適用でクリップ4個が削除されます", u8"適用でクリップ5個が削除されます" },
    };
    for (const auto& c : cases)
    {
        const auto request = juce::String::fromUTF8 (c.request);
        SCOPED_TRACE (request);
        const ScopedLanguage language (c.japanese);
        juce::String before;
        const auto* card = askOfTheFixtureSong (request, true, "INTENT: edit_in_place\n" + bassRewritten(), before);
        ASSERT_NE (card, nullptr);
        auto& panel = *main().getAIPanel();
        EXPECT_TRUE (card->editInPlace);
        EXPECT_EQ (card->changes, juce::String::fromUTF8 (c.warning));

        main().edit ("draw clip", [] (MusicProject& song)
        {
            MusicClip drawn;
            drawn.id = "drawn";
            drawn.name = "Drawn";
            drawn.startTick = 9600;
            drawn.lengthTick = 1920;
            song.tracks[2].clips.push_back (drawn);
        });
        EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&] { return card->changes == juce::String::fromUTF8 (c.drawnToo); }, 10000))
            << card->changes;
        before = saved();
        ASSERT_TRUE (clickApply (panel)) << panel.getTranscriptText();

        // Exactly the clips the card counted are gone; the rest of the song is as it was, the
        // recorded vocals included, apart from the bass line written again.
        const auto after = saved();
        const auto now = partsOf (after);
        std::set<juce::String> removed, kept;
        for (const auto& part : partsOf (before))
            (now.count (part) == 0 ? removed : kept).insert (part);
        EXPECT_EQ (removed, (std::set<juce::String> { "fixture-track-drums/fixture-clip-beat", "fixture-track-drums/fixture-clip-fill",
                                                      "fixture-track-bass/fixture-clip-bass", "fixture-track-lead/fixture-clip-melody",
                                                      "fixture-track-lead/drawn" }));
        EXPECT_EQ (document (after, onlyIn (kept)), document (before, onlyIn (kept)));
        const auto added = addedBetween (before, after);
        EXPECT_TRUE (added.tracks.isEmpty()) << added.tracks.joinIntoString (", ");
        ASSERT_EQ (added.clips.size(), 1u);
        EXPECT_EQ (added.clips.begin()->first, "Bass");
        hub.reset();
    }
}

TEST_F (AIPanelApplyKeepsTest, TheOfflineContinuationLeavesRecordedTracksAloneAndGoesOnInTheSongsTicks)
{
    if (! UiTestSupport::HeadlessMain::windowsAvailable())
        GTEST_SKIP() << "no display";

    // A song from a MIDI file of 96 ticks per quarter, with a take recorded in the program: its
    // track keeps the built-in synth and the new track's role.
    const auto smallPpqSong = []
    {
        auto song = SongBuilders::emptySong (96);
        song.tracks.push_back (SongBuilders::trackWithClip ("Keys", "chords", 0, 3 * 384 + 100, 6));
        song.tracks.push_back (SongBuilders::trackWithClip ("Kit", "drums", 384, 2 * 384, 8));
        auto take = SongBuilders::trackWithClip ("Take 1", "melody", 0, 384, 0);
        take.clips.clear();
        AudioClip sound;
        sound.id = "take-1";
        sound.filePath = FixtureSong::committedFolder().getChildFile ("fixture-beat.wav").getFullPathName();
        sound.lengthTick = 96;
        take.audioClips.push_back (sound);
        song.tracks.push_back (take);
        return song;
    };

    // The song, the track that must stay as it was, the tick the continuation starts at and the
    // song's beat in ticks.
    const struct { bool japanese; const char* request; bool fixture; const char* untouched; int start; int beat; } cases[] = {
        { false, "Continue the song", true, u8"ボーカル", 9600, 480 },
        { true, u8"曲の続きを作って", true, u8"ボーカル", 9600, 480 },
        { false, "Continue the song", false, "Take 1", 4 * 384, 96 },
        { true, u8"続けて", false, "Take 1", 4 * 384, 96 },
    };
    for (const auto& c : cases)
    {
        const auto request = juce::String::fromUTF8 (c.request);
        SCOPED_TRACE (request + (c.fixture ? " on the fixture song" : " on a song of 96 ticks per quarter"));
        const ScopedLanguage language (c.japanese);
        hub.reset();
        const auto folder = TestSupport::freshFolder ("offline-continuation");
        auto file = folder.getChildFile ("small.tesk");
        if (c.fixture)
            file = FixtureSong::writeTo (folder);
        else
            ASSERT_TRUE (ProjectManager::atomicWriteTextFile (file, smallPpqSong().toJson()));
        auto& panel = startWithSong (file, false);
        const auto before = saved();

        const auto* card = ask (panel, request);
        ASSERT_NE (card, nullptr);
        EXPECT_FALSE (card->editInPlace);
        ASSERT_TRUE (clickApply (panel)) << panel.getTranscriptText();

        // The song as it was once the new clips are set aside: the recorded track byte for byte.
        const auto after = saved();
        EXPECT_EQ (document (after, onlyIn (partsOf (before))), document (before, onlyIn (partsOf (before))));
        const auto added = addedBetween (before, after);
        EXPECT_TRUE (added.tracks.isEmpty()) << added.tracks.joinIntoString (", ");
        EXPECT_EQ (added.clips.count (juce::String::fromUTF8 (c.untouched)), 0u) << "notes for a recorded track";

        // Every track of notes goes on from the bar line after the song, on the song's own half
        // beats, each bar of its clip beginning with a note on its downbeat.
        const auto bar = 4 * c.beat;
        EXPECT_EQ ((int) added.clips.size(), c.fixture ? 3 : 2);
        for (const auto& [name, clips] : added.clips)
        {
            SCOPED_TRACE (name);
            ASSERT_EQ (clips.size(), 1u);
            const auto& clip = clips.front();
            EXPECT_EQ ((int) clip["startTick"], c.start);
            const auto length = (int) clip["lengthTick"];
            ASSERT_EQ (length % bar, 0) << length;
            std::map<int, std::set<int>> bars;
            for (const auto& n : *clip["notes"].getArray())
            {
                const auto start = (int) n["startTick"];
                EXPECT_EQ (start % (c.beat / 2), 0) << start;
                bars[start / bar].insert (start % bar);
            }
            ASSERT_EQ ((int) bars.size(), length / bar);
            for (const auto& [index, places] : bars)
                EXPECT_EQ (places.count (0), 1u) << "bar " << index;
        }
        hub.reset();
    }
}

TEST_F (AIPanelApplyKeepsTest, TheRecordedVocalsAreDescribedAsAudioAndAnApplyWritesNoNotesOnThem)
{
    if (! UiTestSupport::HeadlessMain::windowsAvailable())
        GTEST_SKIP() << "no display";

    // "ボーカル" has the role "audio", audio clips and the built-in synth a recorded take leaves.
    // Each compose format describes the tracks its own way; the reply (JSON, which every format
    // reads) aims notes at the vocals by id, name, place and as the current track.
    const struct { bool japanese; const char* request; const char* format; const char* composeSays; } cases[] = {
        { false, "Add a string pad", "lane_score", u8"Track 4: ボーカル (audio) - audio track of recorded sound, never write notes to it, 0 clips" },
        { true, u8"ストリングスを追加して", "compact_pitch", u8"Track 4: ボーカル (audio) - audio track of recorded sound, never write notes to it, 0 clips" },
        { false, "Add a string pad", "markdown_kv", u8"name: ボーカル\nrole: audio\ninstrument: audio:\ninstrumentKind: audio\n" },
        { true, u8"ストリングスを追加して", "markdown_blueprint", u8"name: ボーカル\nrole: audio\ninstrumentKind: audio\n" },
    };
    for (const auto& c : cases)
    {
        const auto request = juce::String::fromUTF8 (c.request);
        SCOPED_TRACE (request + " in " + c.format);
        const ScopedLanguage language (c.japanese);
        juce::String before;
        const auto earlier = server.requests().size();
        const auto* card = askOfTheFixtureSong (request, false, notesForTheVocals(), before, c.format);
        ASSERT_NE (card, nullptr);
        auto& panel = *main().getAIPanel();

        // The tool chat's snapshot and track list, and the compose request, call the vocals audio.
        juce::String toolChat, compose;
        const auto requests = server.requests();
        for (auto index = earlier; index < requests.size(); ++index)
            (callsForTools (requests[index]) ? toolChat : compose) << TransportTestSupport::messageTexts (requests[index]);
        EXPECT_TRUE (toolChat.contains (juce::String::fromUTF8 ("- id=fixture-track-vocals name=ボーカル role=audio instrument=audio clips=0 ")))
            << toolChat;
        EXPECT_TRUE (toolChat.contains (juce::String::fromUTF8 ("- trackId=fixture-track-vocals name=ボーカル role=audio instrumentKind=audio ")))
            << toolChat;
        EXPECT_FALSE (toolChat.contains ("instrumentKind=builtin_synth preset=(none)")) << toolChat;
        EXPECT_TRUE (compose.contains (juce::String::fromUTF8 (c.composeSays))) << compose;

        // Apply: the song as it was, the vocals byte for byte, apart from the new string pad.
        ASSERT_TRUE (clickApply (panel)) << panel.getTranscriptText();
        const auto after = saved();
        EXPECT_EQ (document (after, onlyIn (partsOf (before))), document (before, onlyIn (partsOf (before))));
        const auto added = addedBetween (before, after);
        EXPECT_EQ (added.tracks, (juce::StringArray { "Strings" }));
        EXPECT_TRUE (added.clips.empty()) << "a clip on a track the song had: " << added.clips.begin()->first;
        hub.reset();
    }
}
