#include "export/MidiExporter.h"

#include "audio/TrackNotes.h"
#include "export/ExportFiles.h"
#include "export/ExportMessages.h"
#include "model/InstrumentAssignment.h"
#include "model/MusicProject.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <vector>

namespace
{
    using Msg = L10n::ExportMsg;

    struct NoteEdge
    {
        juce::int64 tick;
        bool isOn;
        int pitch;
        int velocity;
    };

    bool hasAnyNote (const MusicProject& project)
    {
        return std::any_of (project.tracks.begin(), project.tracks.end(), [] (const MusicTrack& track)
        {
            return std::any_of (track.clips.begin(), track.clips.end(), [] (const MusicClip& clip) { return ! clip.notes.empty(); });
        });
    }

    juce::MidiMessageSequence conductorTrack (const MusicProject& project)
    {
        juce::MidiMessageSequence conductor;
        conductor.addEvent (juce::MidiMessage::tempoMetaEvent ((int) (60000000.0 / project.tempoBpm)), 0.0);
        conductor.addEvent (juce::MidiMessage::timeSignatureMetaEvent (std::clamp (project.timeSigNumerator, 1, 16),
                                                                       std::clamp (project.timeSigDenominator, 1, 32)), 0.0);
        return conductor;
    }

    // Whether two tracks set up a channel alike at tick 0 (bank, program, volume, pan, expression)
    // and name the same instrument: only such tracks can share a channel in the file.
    bool sameChannelSetUp (const MusicTrack& a, const MusicTrack& b)
    {
        const auto& x = a.instrument;
        const auto& y = b.instrument;
        return x.kind == y.kind && x.preset == y.preset && x.pluginId == y.pluginId
            && x.pluginProgramName == y.pluginProgramName && x.pluginProgramIndex == y.pluginProgramIndex
            && x.gmProgram == y.gmProgram && x.gmBankMsb == y.gmBankMsb && x.gmBankLsb == y.gmBankLsb
            && a.midiVolume == b.midiVolume && a.midiPan == b.midiPan && a.midiExpression == b.midiExpression;
    }

    // The channel of each exported track. Inside the program every track has its own synthesiser,
    // but another program reading the file plays one sound per channel. So a track keeps its
    // instrument's channel when it is the first exported track there, when it sets the channel up
    // as that first track does, or when the channel is the drum channel (drum tracks share the
    // kit). Any other track moves to the lowest channel no exported track uses, never the drum
    // channel; once all fifteen others are in use, the rest keep their own channel and share.
    std::vector<int> exportChannels (const std::vector<const MusicTrack*>& tracks)
    {
        std::array<const MusicTrack*, 17> firstOnChannel {};
        std::vector<int> channels;
        std::vector<size_t> moving;
        for (size_t i = 0; i < tracks.size(); ++i)
        {
            const int channel = std::clamp (tracks[i]->instrument.midiChannel, 1, 16);
            channels.push_back (channel);
            if (channel == InstrumentAssignment::kDrumChannel)
                continue;
            if (firstOnChannel[(size_t) channel] == nullptr)
                firstOnChannel[(size_t) channel] = tracks[i];
            else if (! sameChannelSetUp (*firstOnChannel[(size_t) channel], *tracks[i]))
                moving.push_back (i);
        }

        int freeChannel = 1;
        for (const auto i : moving)
        {
            while (freeChannel <= 16 && (freeChannel == InstrumentAssignment::kDrumChannel || firstOnChannel[(size_t) freeChannel] != nullptr))
                ++freeChannel;
            if (freeChannel > 16)
                break;
            firstOnChannel[(size_t) freeChannel] = tracks[i];
            channels[i] = freeChannel;
        }
        return channels;
    }

    juce::MidiMessageSequence songTrack (const MusicTrack& track, int channel)
    {
        juce::MidiMessageSequence sequence;
        const auto& instrument = track.instrument;
        const auto controller = [&] (int number, int value)
        {
            sequence.addEvent (juce::MidiMessage::controllerEvent (channel, number, std::clamp (value, 0, 127)), 0.0);
        };

        if (instrument.gmBankMsb >= 0)
            controller (0, std::min (instrument.gmBankMsb, 127));
        if (instrument.gmBankLsb >= 0)
            controller (32, std::min (instrument.gmBankLsb, 127));
        // Channel 10 plays the drum kit: a program change there would pick a kit, not the sound meant.
        if (instrument.gmProgram >= 0 && instrument.midiChannel != InstrumentAssignment::kDrumChannel)
            sequence.addEvent (juce::MidiMessage::programChange (channel, std::min (instrument.gmProgram, 127)), 0.0);
        controller (7, track.midiVolume);
        controller (10, track.midiPan);
        controller (11, track.midiExpression);

        // The notes as the program plays them: a note struck again before its pitch has ended
        // already ends where the new one starts.
        std::vector<NoteEdge> edges;
        for (const auto& note : TrackNotes::notesOf (track))
        {
            edges.push_back ({ note.startTick, true, note.pitch, note.velocity });
            edges.push_back ({ note.endTick, false, note.pitch, 0 });
        }

        // A note that ends where the next one of its pitch starts is released first; otherwise the
        // release would end the new note at once.
        std::stable_sort (edges.begin(), edges.end(), [] (const NoteEdge& a, const NoteEdge& b)
        {
            return a.tick != b.tick ? a.tick < b.tick : (! a.isOn && b.isOn);
        });

        for (const auto& edge : edges)
            sequence.addEvent (edge.isOn ? juce::MidiMessage::noteOn (channel, edge.pitch, (juce::uint8) edge.velocity)
                                         : juce::MidiMessage::noteOff (channel, edge.pitch, (juce::uint8) 0),
                               (double) edge.tick);
        sequence.updateMatchedPairs();

        // Inserted after every event already at tick 0.
        sequence.addEvent (juce::MidiMessage::textMetaEvent (3, track.name), 0.0);
        return sequence;
    }

    bool fail (juce::String* errorOut, const juce::String& message)
    {
        if (errorOut != nullptr)
            *errorOut = message;
        return false;
    }
}

bool MidiExporter::exportMidi (const MusicProject& original, const juce::File& outputFile, juce::String* errorOut)
{
    const auto project = original.sanitizedCopy();

    if (! hasAnyNote (project))
        return fail (errorOut, Msg::noMidiNotes());
    if (outputFile == juce::File())
        return fail (errorOut, Msg::noMidiOutputFile());

    const auto folder = outputFile.getParentDirectory();
    if (folder == juce::File())
        return fail (errorOut, Msg::noMidiParentFolder());
    if (! folder.isDirectory() && ! folder.createDirectory())
        return fail (errorOut, Msg::couldNotCreateMidiFolder (folder.getFullPathName()));

    juce::MidiFile file;
    file.setTicksPerQuarterNote (project.ppq);
    file.addTrack (conductorTrack (project));

    const bool anySolo = std::any_of (project.tracks.begin(), project.tracks.end(), [] (const MusicTrack& t) { return t.solo; });
    std::vector<const MusicTrack*> exported;
    for (const auto& track : project.tracks)
        if (! track.muted && (! anySolo || track.solo))
            exported.push_back (&track);

    const auto channels = exportChannels (exported);
    for (size_t i = 0; i < exported.size(); ++i)
        file.addTrack (songTrack (*exported[i], channels[i]));

    const auto temporary = outputFile.getSiblingFile (ExportFiles::temporaryName (outputFile));
    bool streamFailed = false;
    {
        ExportFiles::CheckedFileStream stream (temporary, streamFailed);
        if (! stream.openedOk())
            return fail (errorOut, Msg::couldNotOpenMidiOutput());
        streamFailed = ! file.writeTo (stream, 1) || streamFailed;
    }
    if (streamFailed)
    {
        temporary.deleteFile();
        return fail (errorOut, Msg::failedWriteMidi());
    }

    juce::String error;
    return ExportFiles::moveIntoPlace (temporary, outputFile, error) || fail (errorOut, error);
}
