#include "main/SkippedPluginFiles.h"

#include "app/foundation/L10n.h"
#include "audio/PluginHost.h"
#include "model/MusicProject.h"

#include <map>

namespace
{
    /** One skipped file the song names: what the song calls it, and where. */
    struct NamedBySong
    {
        juce::String name;
        juce::StringArray places;
    };

    /** What the user knows the plug-in as: the song's own name for it, else the known list's,
        else the name inside an identifier string ("VST3-Name-hash-id"), else its file's name. */
    juce::String pluginNameOf (const juce::String& id, const juce::String& songName, const juce::String& file,
                               const PluginHost& host)
    {
        if (songName.trim().isNotEmpty())
            return songName.trim();
        if (juce::PluginDescription known; host.findKnownPluginDescription (id, known) && known.name.isNotEmpty())
            return known.name;
        const auto named = id.trim().fromFirstOccurrenceOf ("-", false, false).upToLastOccurrenceOf ("-", false, false)
                               .upToLastOccurrenceOf ("-", false, false);
        if (! juce::File::isAbsolutePath (id.trim()) && named.isNotEmpty())
            return named;
        return file.fromLastOccurrenceOf ("/", false, false);
    }
}

namespace SkippedPluginFiles
{
    juce::String describe (const juce::StringArray& skipped)
    {
        constexpr int kNamesShown = 4;
        juce::StringArray names;
        for (int i = 0; i < juce::jmin (kNamesShown, skipped.size()); ++i)
            names.add (skipped[i].fromLastOccurrenceOf ("/", false, false));
        const auto more = skipped.size() - names.size();
        const auto count = juce::String (skipped.size());

        if (L10n::isJapanese())
            return juce::String::fromUTF8 ("スキップ") + count + juce::String::fromUTF8 ("件（クラッシュまたは応答なし）: ")
                 + names.joinIntoString (juce::String::fromUTF8 ("、"))
                 + (more > 0 ? juce::String::fromUTF8 (" 他") + juce::String (more) + juce::String::fromUTF8 ("件") : juce::String());
        return "Skipped " + count + (skipped.size() == 1 ? " file" : " files") + " (crashed or did not answer): "
             + names.joinIntoString (", ") + (more > 0 ? " and " + juce::String (more) + " more" : juce::String());
    }

    void showSkippedInSong (juce::Component* parent, const MusicProject& song, const PluginHost& host)
    {
        std::map<juce::String, NamedBySong> skipped;   // by file
        const auto note = [&] (const juce::String& id, const juce::String& name, const juce::String& place)
        {
            const auto file = host.skippedFileNamedBy (id);
            if (file.isEmpty())
                return;
            auto& entry = skipped[file];
            if (entry.name.isEmpty())
                entry.name = pluginNameOf (id, name, file, host);
            entry.places.addIfNotAlreadyThere (place);
        };
        for (const auto& track : song.tracks)
        {
            const auto trackPlace = L10n::text ("track \"", "トラック「") + track.name + L10n::text ("\"", "」");
            if (track.instrument.namesPlugin())
                note (track.instrument.pluginId, {}, trackPlace);
            for (const auto& slot : track.fxChain)
                note (slot.pluginId, slot.pluginName, trackPlace + L10n::text (" (effect)", "（エフェクト）"));
        }
        for (const auto& slot : song.masterFxChain)
            note (slot.pluginId, slot.pluginName, L10n::text ("the master (effect)", "マスター（エフェクト）"));
        if (skipped.empty())
            return;

        juce::StringArray lines;
        for (const auto& [file, named] : skipped)
            lines.add ("- " + named.name + L10n::text (" on ", "：") + named.places.joinIntoString (L10n::text (", ", "、"))
                       + "\n  " + file);
        const auto skipList = host.getScanSkipListFile().getFullPathName();
        juce::AlertWindow::showMessageBoxAsync (
            juce::MessageBoxIconType::WarningIcon, L10n::text ("Plug-in Not Loaded", "プラグインを読み込めません"),
            L10n::text ("The song's plug-ins below were not loaded: each crashed or did not answer when it was scanned, "
                        "so it is skipped.\n\n",
                        "曲の次のプラグインは読み込みませんでした。スキャン中にクラッシュしたか応答しなかったため、スキップされています。\n\n")
                + lines.joinIntoString ("\n")
                + L10n::text ("\n\nA track plays the built-in synth in place of such an instrument, and such an effect is left out. "
                              "To try a plug-in again, delete its line in\n",
                              "\n\nそのインストゥルメントのトラックは内蔵シンセで再生し、そのエフェクトは使いません。"
                              "もう一度試すには、次のファイルからその行を削除して、もう一度スキャンしてください:\n")
                + skipList + L10n::text ("\nand scan again.", ""),
            {}, parent);
    }
}
