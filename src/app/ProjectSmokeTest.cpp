/*
 * Saves a fixed song, loads it back, compares selected parts, steps undo and redo on the loaded
 * copy, and then offers the loader two damaged files. Outcomes gather in one ProjectReport handed
 * from check to check, and its flag decides both the closing line and the exit code. A failed
 * check does not stop the run, except that a failed load ends the round trip, since the rest needs
 * the copy. The expected numbers match the song built in SmokeTestSongs, so both have to change
 * together.
 */
#include "app/ProjectSmokeTest.h"

#include "app/SmokeTestSongs.h"
#include "model/ProjectManager.h"

namespace
{
    class ProjectReport
    {
    public:
        void check (const char* name, bool passed, const juce::String& detail = {})
        {
            // Once false the flag stays false, so a later pass cannot hide an earlier failure.
            allPassed = allPassed && passed;
            text << name << ": " << (passed ? "PASS" : "FAIL") << detail << "\n";
        }

        // Fails the run without adding a line: the report may then show PASS on every line and
        // still end with "FAILURES PRESENT".
        void fail() { allPassed = false; }

        juce::String text { "Brindlestave project smoke test\n\n" };
        bool allPassed = true;
    };

    // Switches the project's active tab and leaves it there, so the argument is changed by the
    // question.
    std::vector<int> indicesOfTab (MusicProject& project, int tab)
    {
        project.activeTabIndex = tab;
        return project.getActiveTabTrackIndices();
    }

    // Saving, loading and comparing; the later checks need the loaded copy and are skipped without it.
    void checkRoundTrip (ProjectReport& report, const juce::File& folder)
    {
        const auto source = SmokeTestSongs::makeProjectSmokeProject();
        const auto file = folder.getChildFile ("smoke-project.tesk");
        // Removes what an earlier run left, so the size check below cannot pass on an old file.
        file.deleteFile();
        const bool written = ProjectManager::atomicWriteTextFile (file, source.toJson());
        report.check ("save writes file", written && file.getSize() > 64);

        ProjectManager manager;
        MusicProject copy;
        const bool loaded = manager.loadProjectFromFile (copy, file);
        report.check ("load succeeds", loaded, manager.lastError.isNotEmpty() ? " (" + manager.lastError + ")" : juce::String());
        if (! loaded)
            return;
        // As the window does once an opened song is up: the file joins the recent files.
        manager.addRecentFile (file);

        report.check ("roundtrip: track count", copy.tracks.size() == source.tracks.size());
        report.check ("roundtrip: tab count", copy.tabs.size() == source.tabs.size());
        // The tempo is a float that has been through text, hence the tolerance; the whole-number
        // ppq has to match exactly.
        report.check ("roundtrip: tempo/ppq", std::abs (copy.tempoBpm - source.tempoBpm) < 0.01f && copy.ppq == source.ppq);

        // Each size is tested before the element behind it is read, so a short copy gives false
        // and no out-of-range access. The same result guards the note check that follows.
        const bool counts = copy.tracks.size() == 2
                            && copy.tracks[0].clips.size() == 1 && copy.tracks[0].clips[0].notes.size() == 4
                            && copy.tracks[1].clips.size() == 1 && copy.tracks[1].clips[0].notes.size() == 8;
        report.check ("roundtrip: clip/note counts", counts);
        if (counts)
        {
            const auto& note = copy.tracks[0].clips[0].notes[0];
            // With 480 ticks per quarter the expected duration is 480 / 2 = 240, an eighth note.
            report.check ("roundtrip: note fields", note.pitch == 60 && note.velocity == 96 && note.durationTick == source.ppq / 2);
        }

        report.check ("roundtrip: fx settings", copy.tracks.size() >= 2 && copy.tracks[1].eq.lowEnabled
                                                    && std::abs (copy.tracks[1].eq.lowGainDb - 2.5f) < 0.01f
                                                    && copy.tracks[1].comp.enabled);
        report.check ("tabs: per-tab track filter", indicesOfTab (copy, 0) == std::vector<int> { 0 }
                                                        && indicesOfTab (copy, 1) == std::vector<int> { 1 });

        auto& track = copy.tracks[0];
        const auto notesBefore = track.clips[0].notes.size();
        // The snapshot has to come before the edits, as it is the state that undo goes back to.
        copy.pushUndoSnapshot ("smoke edit");
        track.clips[0].notes.clear();
        track.name = "Mutated";
        report.check ("undo available", copy.canUndo());
        copy.undo();
        // Indexes the tracks afresh and not through `track`: undo may replace the vector's
        // contents, which would leave that reference dangling.
        report.check ("undo restores state", copy.tracks[0].clips[0].notes.size() == notesBefore
                                                 && copy.tracks[0].name == "Export Smoke");
        report.check ("redo available", copy.canRedo());
        copy.redo();
        report.check ("redo re-applies edit", copy.tracks[0].clips[0].notes.empty() && copy.tracks[0].name == "Mutated");
    }

    void checkDamagedFiles (ProjectReport& report, const juce::File& folder)
    {
        ProjectManager manager;
        // One song is the target of both loads, and its two tracks are the sign that a refused
        // file left it alone.
        auto victim = SmokeTestSongs::makeProjectSmokeProject();

        const auto corrupt = folder.getChildFile ("corrupt.tesk");
        corrupt.replaceWithText ("{ this is not valid json !!!");
        report.check ("corrupt file rejected", ! manager.loadProjectFromFile (victim, corrupt));
        report.check ("corrupt load keeps old project", victim.tracks.size() == 2);

        const auto empty = folder.getChildFile ("empty.tesk");
        empty.replaceWithText ({});
        report.check ("empty file rejected", ! manager.loadProjectFromFile (victim, empty));
        // Same test as after the corrupt file, but it only speaks up through the overall result.
        if (victim.tracks.size() != 2)
            report.fail();
    }
}

namespace ProjectSmokeTest
{
    juce::File workingFolder()
    {
        return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("KestrelmoorProjectSmoke");
    }

    int run()
    {
        const auto folder = workingFolder();
        folder.createDirectory();

        ProjectReport report;
        checkRoundTrip (report, folder);
        checkDamagedFiles (report, folder);

        report.text << "\nResult: " << (report.allPassed ? "ALL PASS" : "FAILURES PRESENT") << "\n";
        // Written only after the result line has been added; the arguments ask for UTF-8 without a
        // byte order mark and Windows line ends.
        folder.getChildFile ("project-smoke-report.txt").replaceWithText (report.text, false, false, "\r\n");
        juce::Logger::writeToLog (report.text);
        return report.allPassed ? 0 : 1;
    }
}
