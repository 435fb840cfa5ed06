/*
 * Builds the texts shown or logged for audio and MIDI exports, in Japanese or English. Fixed
 * sentences go through text, and those ending in a value through withSuffix. Sentences with values
 * in the middle are put together separately for each language, because the word order differs. The
 * functions hold no state; appendExportLine at the end joins such messages into the warnings
 * string that the plug-in loaders fill.
 */
#include "export/ExportMessages.h"

#include "app/foundation/L10n.h"

namespace L10n
{
    juce::String ExportMsg::exportComplete()
    {
        return text ("Export Complete", "書き出し完了");
    }

    juce::String ExportMsg::exportedTo (const juce::String& path)
    {
        // Both texts end in a line break, so the path stands on a line of its own.
        return text ("The export is done:\n", "書き出しが完了しました:\n") + path;
    }

    // Japanese has no spaces between words, and the message box breaks lines only at spaces and
    // line breaks: the count stays with its words, and each sentence starts a line of its own.
    juce::String ExportMsg::mixClipped (float peakDb, juce::int64 clippedSamples)
    {
        // Only the plus sign is added by hand, since a negative number brings its own minus: 2.0
        // becomes "+2.0 dBFS" and -0.5 becomes "-0.5 dBFS".
        const auto peak = (peakDb >= 0.0f ? "+" : "") + juce::String (peakDb, 1) + " dBFS";
        const auto count = juce::String (clippedSamples);
        // Each Japanese piece goes through fromUTF8 because a juce::String made from a plain char
        // pointer expects ASCII. The numbers are joined in between.
        if (isJapanese())
            return juce::String::fromUTF8 ("ミックスがクリップしています。ピークは") + peak
                 + juce::String::fromUTF8 ("、フルスケールに達したサンプルは") + count
                 + juce::String::fromUTF8 ("個で、歪んで聞こえます。\nファイルにはミックスがそのまま書き出されています。\n"
                                           "きれいなファイルにするには、マスターまたはトラックの音量を下げて書き出し直してください。");
        return "The mix clipped: its peak is " + peak + " and " + count
             + " samples reach full scale, which sounds distorted. The file holds the mix as it is; "
               "lower the master or track volumes and export again for a clean file.";
    }

    // Formats peak and count just as mixClipped does; a change to one should be made in both. It
    // gives no advice, which is left to stemsClippedAdvice.
    juce::String ExportMsg::stemClipped (const juce::String& fileName, float peakDb, juce::int64 clippedSamples)
    {
        const auto peak = (peakDb >= 0.0f ? "+" : "") + juce::String (peakDb, 1) + " dBFS";
        const auto count = juce::String (clippedSamples);
        if (isJapanese())
            return juce::String::fromUTF8 ("ステム ") + fileName + juce::String::fromUTF8 (" がクリップしています。ピークは") + peak
                 + juce::String::fromUTF8 ("、フルスケールに達したサンプルは") + count + juce::String::fromUTF8 ("個です。");
        return "The stem " + fileName + " clipped: its peak is " + peak + " and " + count + " samples reach full scale.";
    }

    // Names no file, so a single copy can follow the lines of several clipped stems.
    juce::String ExportMsg::stemsClippedAdvice()
    {
        return text ("A stem holds its track without the master: lower the track's volume and export again for a clean stem.",
                     "ステムはマスターを通らないトラックの音です。\nきれいなステムにするには、トラックの音量を下げて書き出し直してください。");
    }

    juce::String ExportMsg::exportCompleteWithWarnings()
    {
        return text ("Export Completed With Warnings", "警告付きで書き出し完了");
    }

    juce::String ExportMsg::showFile()
    {
        return text ("Show File", "ファイルを表示");
    }

    juce::String ExportMsg::noContent()
    {
        return text ("There is no audio or MIDI content to export.", "書き出すオーディオまたはMIDIコンテンツがありません。");
    }

    juce::String ExportMsg::invalidSampleRate()
    {
        return text ("Invalid sample rate for export.", "書き出し用のサンプルレートが無効です。");
    }

    juce::String ExportMsg::compressedRateUnsupported()
    {
        return text ("MP3/AAC export supports 44.1 kHz or 48 kHz sample rates.",
                     "MP3/AAC書き出しは44.1 kHzまたは48 kHzのみ対応しています。");
    }

    // writeBuffer returns this for the MP3 format before it touches any file; M4A takes the ffmpeg
    // path instead.
    juce::String ExportMsg::mp3Unsupported()
    {
        return text ("MP3/AAC export requires the platform media encoder on this build.",
                     "このビルドではMP3/AAC書き出しにプラットフォームのメディアエンコーダーが必要です。");
    }

    juce::String ExportMsg::invalidBitrate()
    {
        return text ("Invalid compressed-audio bitrate for export.", "書き出し用の圧縮オーディオビットレートが無効です。");
    }

    juce::String ExportMsg::noOutputFile()
    {
        return text ("Choose an output file before exporting.", "書き出す前に出力ファイルを選択してください。");
    }

    juce::String ExportMsg::invalidBitDepth()
    {
        return text ("Invalid bit depth for export.", "書き出し用のビット深度が無効です。");
    }

    juce::String ExportMsg::noParentFolder()
    {
        return text ("The selected output file has no parent folder.", "選択した出力ファイルに親フォルダーがありません。");
    }

    juce::String ExportMsg::couldNotCreateFolder (const juce::String& path)
    {
        // The label ends in a line break, which puts the folder's path on the next line; the other
        // folder messages do the same.
        return withSuffix ("Could not create the export folder:\n", "書き出しフォルダーを作成できません:\n", path);
    }

    juce::String ExportMsg::folderNotAvailable (const juce::String& path)
    {
        return withSuffix ("The export destination folder is not available:\n", "書き出し先フォルダーを使用できません:\n", path);
    }

    //==============================================================================
    juce::String ExportMsg::renderFailed()
    {
        return text ("Audio render failed. Check that the project contains unmuted playable content.",
                     "オーディオレンダリングに失敗しました。プロジェクトにミュートされていない再生可能なコンテンツがあるか確認してください。");
    }

    // writeBuffer does not supply this text: it leaves its error empty on a cancellation, so
    // whoever reports one has to ask for it.
    juce::String ExportMsg::exportCancelled()
    {
        return text ("Export cancelled.", "書き出しをキャンセルしました。");
    }

    juce::String ExportMsg::songTooLongToRender()
    {
        return text ("The song is too long to render in memory. Shorten it or set a maximum length.",
                     "曲が長すぎてメモリ上でレンダリングできません。曲を短くするか最大長を設定してください。");
    }

    juce::String ExportMsg::audioFileNotWritten()
    {
        return text ("Audio file could not be written.", "オーディオファイルを書き込めませんでした。");
    }

    // Used by writePcmFile when the temporary file cannot be opened, so the file meant is the
    // temporary sibling, not the requested output.
    juce::String ExportMsg::couldNotOpenOutput()
    {
        return text ("Could not open output file for writing.", "出力ファイルを書き込み用に開けませんでした。");
    }

    // Used when the JUCE format returns no writer, which it does for settings it does not support,
    // such as a sample rate or bit depth.
    juce::String ExportMsg::couldNotCreateWriter()
    {
        return text ("Failed to create audio writer.", "オーディオライターの作成に失敗しました。");
    }

    // Covers two moments in writePcmFile: a chunk that was refused, and a failure that first shows
    // when the file is closed.
    juce::String ExportMsg::writerFailed()
    {
        return text ("Audio writer failed while writing sample data.", "サンプルデータの書き込み中にオーディオライターが失敗しました。");
    }

    // moveIntoPlace chooses this one when an output file is present after the failed move, and
    // couldNotMoveExport when there is none.
    juce::String ExportMsg::couldNotReplaceOutput()
    {
        return text ("Could not replace existing output file.", "既存の出力ファイルを置き換えられませんでした。");
    }

    juce::String ExportMsg::couldNotMoveExport()
    {
        return text ("Could not move completed export into place.", "完了した書き出しファイルを配置できませんでした。");
    }

    // The detail is either the start of ffmpeg's own output, which is not translated, or one of
    // the three encoder messages below.
    juce::String ExportMsg::encoderFailed (const juce::String& detail)
    {
        return withSuffix ("ffmpeg failed: ", "ffmpeg失敗: ", detail);
    }

    juce::String ExportMsg::encoderNotStarted()
    {
        return text ("Could not start ffmpeg.", "ffmpegを起動できませんでした。");
    }

    // encoderFailureDetail reaches this only when ffmpeg did start but printed nothing; any output
    // takes precedence.
    juce::String ExportMsg::encoderTimedOut()
    {
        return text ("ffmpeg timed out.", "ffmpegがタイムアウトしました。");
    }

    juce::String ExportMsg::encoderExitedWithError()
    {
        return text ("ffmpeg exited with an error.", "ffmpegがエラーで終了しました。");
    }

    //==============================================================================
    juce::String ExportMsg::couldNotOpenStemsFolder()
    {
        return text ("Could not create/open stems output directory.", "ステム出力ディレクトリを作成/開けませんでした。");
    }

    // The number is joined directly to the label, so 3 gives "Track_3" in English.
    juce::String ExportMsg::trackStemFallback (int n)
    {
        return withSuffix ("Track_", "トラック_", juce::String (n));
    }

    //==============================================================================
    juce::String ExportMsg::instrumentPluginFailedForTrack (const juce::String& trackName)
    {
        return isJapanese() ? juce::String::fromUTF8 ("書き出し中にトラック '") + trackName
                                  + juce::String::fromUTF8 ("' のインストゥルメントプラグインが失敗し、内蔵シンセにフォールバックしました。")
                            : "Instrument plugin failed during export for track '" + trackName + "'; used built-in synth fallback.";
    }

    juce::String ExportMsg::audioFileWithoutMemory (const juce::String& trackName, const juce::String& fileName)
    {
        // Japanese names the track first and English the file first, so the two arguments appear
        // in opposite order in the branches.
        return isJapanese() ? juce::String::fromUTF8 ("トラック '") + trackName + juce::String::fromUTF8 ("' のオーディオファイル '") + fileName
                                  + juce::String::fromUTF8 ("' を読み込むメモリが足りず、そのクリップは無音で書き出されました。")
                            : "Not enough memory to load the audio file '" + fileName + "' of track '" + trackName
                                  + "'; its clips are silent in the export.";
    }

    // Separate from audioFileWithoutMemory: here the song's audio as a whole would exceed a set
    // limit, while there memory ran out for the file. The clips are silent in both cases.
    juce::String ExportMsg::audioFileOverBudget (const juce::String& trackName, const juce::String& fileName)
    {
        return isJapanese() ? juce::String::fromUTF8 ("トラック '") + trackName + juce::String::fromUTF8 ("' のオーディオファイル '") + fileName
                                  + juce::String::fromUTF8 ("' は、曲のほかのオーディオと合わせるとメモリの上限を超えるため、そのクリップは無音で書き出されました。")
                            : "The audio file '" + fileName + "' of track '" + trackName
                                  + "' would take the song's audio past its memory limit; its clips are silent in the export.";
    }

    // The reason stands in brackets inside the sentence, so it should be a short phrase.
    // loadInstrument passes pluginNotAvailable, pluginFailedToLoad or the text it got from the
    // host.
    juce::String ExportMsg::instrumentPluginUnavailableForTrack (const juce::String& trackName, const juce::String& reason)
    {
        return isJapanese() ? juce::String::fromUTF8 ("トラック '") + trackName
                                  + juce::String::fromUTF8 ("' のインストゥルメントプラグインを読み込めませんでした (") + reason
                                  + juce::String::fromUTF8 (")。内蔵シンセにフォールバックしました。")
                            : "Instrument plugin could not be loaded for track '" + trackName + "' (" + reason
                                  + "); used built-in synth fallback.";
    }

    // loadEffectChain adds this for a slot whose state was not restored, as opposed to skippedFx
    // for one that is missing or failed to load.
    juce::String ExportMsg::couldNotRestoreFxState (const juce::String& pluginName)
    {
        return isJapanese() ? juce::String::fromUTF8 ("FX状態を復元できません: ") + pluginName + "."
                            : "Could not restore FX state for " + pluginName + ".";
    }

    // Adds no full stop of its own: the line ends just as the reason does.
    juce::String ExportMsg::skippedFx (const juce::String& pluginName, const juce::String& reason)
    {
        return isJapanese() ? juce::String::fromUTF8 ("FXをスキップ '") + pluginName + "': " + reason
                            : "Skipped FX '" + pluginName + "': " + reason;
    }

    // Written as a fragment with a small first letter, because it is placed after a colon or in
    // brackets within a longer message.
    juce::String ExportMsg::pluginNotAvailable()
    {
        return text ("plugin is not available.", "プラグインを使用できません。");
    }

    // Another fragment for use inside other messages. The loaders fall back on it when a failed
    // plug-in gave no detail of its own.
    juce::String ExportMsg::pluginFailedToLoad()
    {
        return text ("plugin failed to load", "プラグインの読み込みに失敗");
    }

    //==============================================================================
    juce::String ExportMsg::noMidiNotes()
    {
        return text ("There are no MIDI notes to export.", "書き出すMIDIノートがありません。");
    }

    // The MIDI export has its own set of texts from here on, parallel to the audio ones, so a
    // wording change there does not carry over.
    juce::String ExportMsg::noMidiOutputFile()
    {
        return text ("Choose an output file before exporting MIDI.", "MIDIを書き出す前に出力ファイルを選択してください。");
    }

    juce::String ExportMsg::noMidiParentFolder()
    {
        return text ("The selected MIDI output file has no parent folder.", "選択したMIDI出力ファイルに親フォルダーがありません。");
    }

    juce::String ExportMsg::couldNotCreateMidiFolder (const juce::String& path)
    {
        return withSuffix ("Could not create the MIDI export folder:\n", "MIDI書き出しフォルダーを作成できません:\n", path);
    }

    juce::String ExportMsg::couldNotOpenMidiOutput()
    {
        return text ("Could not open MIDI output file for writing.", "MIDI出力ファイルを書き込み用に開けませんでした。");
    }

    juce::String ExportMsg::failedWriteMidi()
    {
        return text ("Failed while writing MIDI data.", "MIDIデータの書き込みに失敗しました。");
    }
}

void appendExportLine (juce::String& text, const juce::String& line)
{
    // Lets callers pass a possibly empty result without checking, as loadEffectChain does when no
    // slot had a problem.
    if (line.isEmpty())
        return;
    // The break goes between entries only, so the text never starts or ends with one added here:
    // "a" and then "b" give "a", a line break and "b". A line may itself hold several lines.
    if (text.isNotEmpty())
        text << "\n";
    text << line;
}
