/*
 * Holds the Japanese wording of the framework's dialogs as one UTF-8 text and hands it to the
 * framework as the translation table for the whole process. The framework looks a text up by its
 * English wording, so each key has to match the framework's string exactly, punctuation included;
 * a key that differs is not found and the English shows instead. XYZ and FLNM are placeholders
 * that the framework replaces after translating, so they must stay in the Japanese side as well.
 * In the raw literal a backslash before a quote stays in the text, and the framework's parser
 * resolves it.
 */
#include "app/foundation/FrameworkTexts.h"

#include <juce_core/juce_core.h>

namespace
{
    // The framework's texts as its translation file format lists them: "English" = "Japanese".
    const char* const kJapanese = R"texts(language: Japanese

"Name" = "名前"
"Format" = "形式"
"Category" = "カテゴリー"
"Manufacturer" = "メーカー"
"Description" = "説明"
"Deactivated after failing to initialise correctly" = "正しく初期化できなかったため無効にしました"
"Clear list" = "リストを消去"
"Remove selected plug-in from list" = "選択したプラグインをリストから削除"
"Remove any plug-ins whose files no longer exist" = "ファイルがなくなったプラグインをすべて削除"
"Show folder containing selected plug-in" = "選択したプラグインのフォルダーを表示"
"Remove plug-in from list" = "プラグインをリストから削除"
"Show folder containing plug-in" = "プラグインのフォルダーを表示"
"Select folders to scan..." = "スキャンするフォルダーを選択..."
"change..." = "変更..."
"Change folder..." = "フォルダーを変更..."
"Add a folder..." = "フォルダーを追加..."
"If you choose to scan folders that contain non-plugin files, then scanning may take a long time, and can cause crashes when attempting to load unsuitable files." = "プラグイン以外のファイルを含むフォルダーをスキャンすると、時間がかかったり、合わないファイルを読み込もうとしてクラッシュしたりすることがあります。"
"Are you sure you want to scan the folder \"XYZ\"?" = "フォルダー「XYZ」をスキャンしてもよろしいですか？"
"Scan" = "スキャン"
"Cancel" = "キャンセル"
"Plugin Scanning" = "プラグインのスキャン"
"Scanning for plug-ins..." = "プラグインをスキャン中..."
"Searching for all possible plug-in files..." = "プラグインのファイルを探しています..."
"Testing" = "確認中"
"Scan complete" = "スキャン完了"
"The following files encountered fatal errors during validation" = "次のファイルは確認中に致命的なエラーを起こしました"
"The following files appeared to be plugin files, but failed to load correctly" = "次のファイルはプラグインのようですが、正しく読み込めませんでした"
"Audio device type:" = "オーディオデバイスの種類:"
"Device:" = "デバイス:"
"Output:" = "出力:"
"Input:" = "入力:"
"Sample rate:" = "サンプルレート:"
"Audio buffer size:" = "バッファサイズ:"
"Active output channels:" = "使用する出力チャンネル:"
"Active input channels:" = "使用する入力チャンネル:"
"(no audio output channels found)" = "（出力チャンネルがありません）"
"(no audio input channels found)" = "（入力チャンネルがありません）"
"Active MIDI inputs:" = "使用するMIDI入力:"
"MIDI Output:" = "MIDI出力:"
"No MIDI inputs available" = "MIDI入力がありません"
"Show advanced settings..." = "詳細設定を表示..."
"Test" = "テスト"
"Plays a test tone" = "テスト音を鳴らします"
"Control Panel" = "コントロールパネル"
"Opens the device's own control panel" = "デバイスのコントロールパネルを開きます"
"Reset Device" = "デバイスをリセット"
"Resets the audio interface - sometimes needed after changing a device's properties in its custom control panel" = "オーディオインターフェースをリセットします（コントロールパネルで設定を変えた後に必要なことがあります）"
"Error when trying to open audio device!" = "オーディオデバイスを開けませんでした"
"none" = "なし"
"file:" = "ファイル:"
"Save" = "保存"
"Open" = "開く"
"Choose" = "選択"
"New Folder" = "新しいフォルダー"
"Go up to parent directory" = "上のフォルダーへ"
"Documents" = "書類"
"Music" = "ミュージック"
"Pictures" = "ピクチャ"
"Desktop" = "デスクトップ"
"Home folder" = "ホームフォルダー"
"File already exists" = "同じ名前のファイルがあります"
"There's already a file called: FLNM" = "次のファイルがすでにあります: FLNM"
"Are you sure you want to overwrite it?" = "上書きしてもよろしいですか？"
"Overwrite" = "上書き"
"Please enter the name for the folder" = "フォルダーの名前を入力してください"
"Create Folder" = "フォルダーを作成"
"Couldn't create the folder!" = "フォルダーを作成できませんでした。"
)texts";
}

namespace FrameworkTexts
{
    // Each call replaces the whole table, so a later call with false brings the English back.
    // Strings already translated and stored by a component keep the language they were fetched in.
    void apply (bool japanese)
    {
        // The framework takes ownership of the new table and deletes the one before it, so nothing
        // is freed here. The false argument keeps the lookup case-sensitive: "Scan" is found,
        // "scan" is not. With a null table a lookup returns the English text it was given.
        juce::LocalisedStrings::setCurrentMappings (japanese ? new juce::LocalisedStrings (juce::String::fromUTF8 (kJapanese), false)
                                                             : nullptr);
    }
}
