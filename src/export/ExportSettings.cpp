/*
 * Maps export formats to file extensions and back, checks whether an export request can run, and
 * turns a song name into a usable file name. Validation stops at the first rule that fails and
 * returns its message; an empty string means the request passed. It is not a pure check, since it
 * may create the output folder on the way.
 */
#include "export/AudioExporter.h"

#include "app/foundation/L10n.h"
#include "export/ExportMessages.h"
#include "model/MusicProject.h"

#include <algorithm>

namespace
{
    using Format = AudioExporter::Settings::Format;
    using Msg = L10n::ExportMsg;

    juce::String normaliseExtension (const juce::String& extension)
    {
        // The spaces go first so that a leading dot is really at the start: " .WAV " becomes
        // "wav".
        return extension.trim().trimCharactersAtStart (".").toLowerCase();
    }

    // Muted tracks and clips count: validation asks whether there is anything at all to export.
    bool hasExportableContent (const MusicProject& project)
    {
        return std::any_of (project.tracks.begin(), project.tracks.end(), [] (const MusicTrack& track)
        {
            return ! track.audioClips.empty() || track.hasDrumPattern
                   || std::any_of (track.clips.begin(), track.clips.end(), [] (const MusicClip& clip) { return ! clip.notes.empty(); });
        });
    }
}

juce::String AudioExporter::Settings::extensionFor (Format format)
{
    // Indexed by the format's numeric value, so the entries must keep the order of the enum; a
    // value outside the table gives "wav".
    static const char* const kExtensions[] = { "wav", "flac", "mp3", "aiff", "ogg", "m4a" };
    const auto index = (int) format;
    return index >= 0 && index < (int) std::size (kExtensions) ? kExtensions[index] : "wav";
}

bool AudioExporter::Settings::isSupportedExtension (const juce::String& extension)
{
    // Keep this in step with formatForExtension: an extension listed only here would count as
    // supported and still get the caller's fallback format.
    static const juce::StringArray kSupported { "wav", "wave", "aiff", "aif", "flac", "ogg", "oga", "mp3", "m4a" };
    return kSupported.contains (normaliseExtension (extension));
}

AudioExporter::Settings::Format AudioExporter::Settings::formatForExtension (juce::String extension, Format fallback)
{
    extension = normaliseExtension (extension);
    if (extension == "wav" || extension == "wave")  return wav;
    if (extension == "aiff" || extension == "aif")  return aiff;
    if (extension == "flac")                        return flac;
    if (extension == "ogg" || extension == "oga")   return ogg;
    if (extension == "mp3")                         return mp3;
    if (extension == "m4a")                         return m4a;
    return fallback;
}

juce::String validateAudioExportRequest (const MusicProject& project, const juce::File& outputFile,
                                         const AudioExporter::Settings& settings)
{
    if (! hasExportableContent (project))
        return Msg::noContent();

    if (settings.sampleRate < 8000.0 || settings.sampleRate > 192000.0)
        return Msg::invalidSampleRate();

    if (settings.format == Format::mp3)
        return Msg::mp3Unsupported();

    if (settings.format == Format::m4a && settings.sampleRate != 44100.0 && settings.sampleRate != 48000.0)
        return Msg::compressedRateUnsupported();

    // Compressed formats are judged by bitrate alone and the others by bit depth alone, so an ogg
    // request passes whatever its bitDepth holds.
    if (settings.format == Format::m4a || settings.format == Format::ogg)
    {
        if (settings.bitrateKbps < 64 || settings.bitrateKbps > 320)
            return Msg::invalidBitrate();
    }
    else if (settings.bitDepth != 16 && settings.bitDepth != 24 && settings.bitDepth != 32)
    {
        return Msg::invalidBitDepth();
    }

    if (outputFile == juce::File())
        return Msg::noOutputFile();

    const auto folder = outputFile.getParentDirectory();
    if (folder == juce::File())
        return Msg::noParentFolder();

    // Done after the settings have passed, so a request refused for its rate or depth leaves no
    // new folder behind.
    if (! folder.exists() && ! folder.createDirectory())
        return Msg::couldNotCreateFolder (folder.getFullPathName());

    // A plain file with the folder's name also satisfies exists() above, and is caught here.
    if (! folder.isDirectory())
        return Msg::folderNotAvailable (folder.getFullPathName());

    return {};
}

juce::String sanitiseFileStem (const juce::String& name)
{
    auto stem = name.trim();
    if (stem.isEmpty())
        return L10n::text ("Untitled", "無題");

    // Characters are swapped by position, so both strings need the same length, twelve here: "A/B:
    // mix" becomes "A_B_ mix".
    stem = stem.replaceCharacters ("\\/:*?\"<>|\r\n\t", "____________").trim();
    while (stem.contains ("  "))
        stem = stem.replace ("  ", " ");
    return stem;
}
