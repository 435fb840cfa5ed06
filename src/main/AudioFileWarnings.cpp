/*
 * Builds the alerts that tell the user why clips stay silent. One function opens the song's files
 * itself to find the refused ones; the other two are handed the paths by their caller. With
 * nothing to name they return without a window, and otherwise they show an asynchronous alert, so
 * the caller goes on before the user has answered.
 */
#include "main/AudioFileWarnings.h"

#include "app/foundation/L10n.h"
#include "audio/AudioFileCheck.h"
#include "model/MusicProject.h"

namespace AudioFileWarnings
{
    void showRefusedFiles (juce::Component* parent, const MusicProject& song)
    {
        // A format manager knows no file types until they are registered, so this comes before the
        // first file is opened.
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        juce::StringArray paths, messages;
        // A file is opened once however many clips play it, because addIfNotAlreadyThere returns
        // false for a path seen before. Relative paths and missing files are passed over without a
        // message, so what is reported here is a file that exists and still cannot be opened.
        for (const auto& track : song.tracks)
            for (const auto& clip : track.audioClips)
                if (juce::File::isAbsolutePath (clip.filePath) && paths.addIfNotAlreadyThere (clip.filePath)
                    && juce::File (clip.filePath).existsAsFile())
                    if (const auto error = AudioFileCheck::open (formats, juce::File (clip.filePath)).error; error.isNotEmpty())
                        messages.add (error);
        if (messages.isEmpty())
            return;

        // The wording follows the number of messages, not of clips: one bad file used by three
        // clips gives the singular text.
        juce::AlertWindow::showMessageBoxAsync (
            juce::MessageBoxIconType::WarningIcon, L10n::text ("Audio File Not Played", "オーディオファイルを再生できません"),
            messages.joinIntoString ("\n\n")
                + (messages.size() == 1 ? L10n::text ("\n\nThe clips that play this file stay silent.",
                                                      "\n\nこのファイルを再生するクリップは無音になります。")
                                        : L10n::text ("\n\nThe clips that play these files stay silent.",
                                                      "\n\nこれらのファイルを再生するクリップは無音になります。")),
            {}, parent);
    }

    void showFilesWithoutMemory (juce::Component* parent, const juce::StringArray& paths)
    {
        if (paths.isEmpty())
            return;
        // Picks singular or plural for both the sentence before the paths and the one after them,
        // so the two agree.
        const auto one = paths.size() == 1;
        juce::AlertWindow::showMessageBoxAsync (
            juce::MessageBoxIconType::WarningIcon, L10n::text ("Not Enough Memory", "メモリが足りません"),
            (one ? L10n::text ("There is not enough memory to load this audio file:\n",
                               "このオーディオファイルを読み込むメモリが足りません:\n")
                 : L10n::text ("There is not enough memory to load these audio files:\n",
                               "これらのオーディオファイルを読み込むメモリが足りません:\n"))
                + paths.joinIntoString ("\n")
                + (one ? L10n::text ("\n\nThe clips that play this file stay silent. Close other programs to free memory; "
                                     "the file is tried again at the next edit.",
                                     "\n\nこのファイルを再生するクリップは無音になります。ほかのプログラムを閉じてメモリを空けてください。"
                                     "次の編集のときにもう一度読み込みます。")
                       : L10n::text ("\n\nThe clips that play these files stay silent. Close other programs to free memory; "
                                     "the files are tried again at the next edit.",
                                     "\n\nこれらのファイルを再生するクリップは無音になります。ほかのプログラムを閉じてメモリを空けてください。"
                                     "次の編集のときにもう一度読み込みます。")),
            {}, parent);
    }

    void showFilesOverBudget (juce::Component* parent, const juce::StringArray& paths, juce::int64 budgetBytes)
    {
        if (paths.isEmpty())
            return;
        const auto one = paths.size() == 1;
        // Formatted as a readable size with its unit. It stands between two translated pieces that
        // form one sentence in either language, so those pieces have to be changed together.
        const auto budget = juce::File::descriptionOfSizeInBytes (budgetBytes);
        juce::AlertWindow::showMessageBoxAsync (
            juce::MessageBoxIconType::WarningIcon, L10n::text ("Audio Files Too Large", "オーディオファイルが大きすぎます"),
            (one ? L10n::text ("This audio file was not loaded: with the song's other audio files it would take more than ",
                               "このオーディオファイルは読み込みませんでした。曲のほかのオーディオファイルと合わせると、")
                 : L10n::text ("These audio files were not loaded: with the song's other audio files they would take more than ",
                               "これらのオーディオファイルは読み込みませんでした。曲のほかのオーディオファイルと合わせると、"))
                + budget + L10n::text (" of memory:\n", "を超えるメモリが必要です:\n")
                + paths.joinIntoString ("\n")
                + L10n::text ("\n\nTheir clips stay silent. Remove audio clips or use shorter files; the files are tried again at the next edit.",
                              "\n\nこれらのクリップは無音になります。オーディオクリップを減らすか、短いファイルを使ってください。"
                              "次の編集のときにもう一度読み込みます。"),
            {}, parent);
    }
}
