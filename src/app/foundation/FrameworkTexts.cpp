#include "app/foundation/FrameworkTexts.h"

#include <juce_core/juce_core.h>

namespace
{
    // The framework's texts as its translation file format lists them: "English" = "Japanese".
    const char* const kJapanese = R"(language: Japanese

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
"Scan" = "スキャン"
"Cancel" = "キャンセル"
"Plugin Scanning" = "プラグインのスキャン"
"Scanning for plug-ins..." = "プラグインをスキャン中..."
"Searching for all possible plug-in files..." = "プラグインのファイルを探しています..."
"Testing" = "確認中"
"Scan complete" = "スキャン完了"
"The following files encountered fatal errors during validation" = "次のファイルは確認中に致命的なエラーを起こしました"
"The following files appeared to be plugin files, but failed to load correctly" = "次のファイルはプラグインのようですが、正しく読み込めませんでした"
)";
}

namespace FrameworkTexts
{
    void apply (bool japanese)
    {
        juce::LocalisedStrings::setCurrentMappings (japanese ? new juce::LocalisedStrings (juce::String::fromUTF8 (kJapanese), false)
                                                             : nullptr);
    }
}
