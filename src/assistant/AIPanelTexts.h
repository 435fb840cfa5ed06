#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// The assistant panel's fixed texts in English and Japanese, and the texts that follow the
// assistant mode. Each text is chosen in the interface language when it is read.
namespace AIPanelTexts
{
    /** A text in both languages (the English one plain ASCII). */
    struct Text
    {
        const char* english;
        const char* japanese;

        juce::String get() const;
    };

    /** A button's label and tooltip. */
    struct ButtonTexts
    {
        Text label, tooltip;
    };

    /** The send button's arrow (U+27A4), the same in both languages. */
    juce::String sendGlyph();

    inline constexpr Text kSendTooltip { "Send (Enter)", "送信 (Enter)" };
    inline constexpr Text kModelTooltip { "Select AI model", "AIモデルを選択" };
    inline constexpr Text kEffortTooltip { "Reasoning effort", "推論の深さ" };
    inline constexpr Text kAttachTooltip { "Attach files to the next message (text / MIDI / image / audio)",
                                           "次のメッセージにファイルを添付（テキスト / MIDI / 画像 / 音声）" };
    inline constexpr Text kPromptPlaceholder { "Describe a song, edit, or arrangement...", "作りたい曲・編集内容を自然文で入力..." };
    inline constexpr Text kTabSearchPlaceholder { "Search tabs...", "タブを検索..." };
    inline constexpr Text kHistoryTitle { "AI History", "AI履歴" };
    inline constexpr Text kModeTooltip { "Click to choose: Auto / Compose / Arrange / Analyze / Chat",
                                         "クリックで選択: Auto / Compose / Arrange / Analyze / Chat" };

    inline constexpr ButtonTexts kUseHistoryPrompt { { "Use Prompt", "プロンプトを使用" },
                                                     { "Copy this history entry's prompt into the input box",
                                                       "この履歴のプロンプトを入力欄にコピーします" } };
    inline constexpr ButtonTexts kReapplyHistory { { "Reapply", "再適用" },
                                                   { "Apply this entry's saved result to the project again",
                                                     "この履歴の生成結果をもう一度プロジェクトに適用します" } };
    inline constexpr ButtonTexts kRevertHistory { { "Revert", "元に戻す" },
                                                  { "Restore the project to the state just before this AI apply",
                                                    "このAI適用の直前の状態にプロジェクトを復元します" } };
    inline constexpr ButtonTexts kAddTab { { "Add Tab", "タブを追加" },
                                           { "Create a new song tab", "新しい曲タブを作成" } };
    inline constexpr ButtonTexts kGenerator { { "Variations...", "バリエーション..." },
                                              { "Open the MIDI Reference Generator: four variations of a MIDI file in the styles you choose, imported as a new tab",
                                                "MIDI参照ジェネレーターを開きます。MIDIファイルから選んだスタイルのバリエーションを4つ作り、新しいタブとして読み込みます" } };
    inline constexpr ButtonTexts kLogIn { { "Log In", "ログイン" },
                                          { "Log in, then connect the authentication token in Settings.",
                                            "ログイン後、設定で認証トークンを接続してください。" } };

    /** The label of section `index` (0 Chat … 4 Sounds). */
    juce::String sectionLabel (int index);

    /** An item of the hidden mode selector or of the mode menu. */
    struct ModeItem
    {
        int id;
        juce::String text;
    };
    /** The mode selector's items, in item order. */
    std::vector<ModeItem> modeSelectorItems();
    /** The mode menu's rows, in menu order. */
    std::vector<ModeItem> modeMenuRows();

    /** The mode button's text: the mode's English name in both languages (Auto for unknown ids). */
    juce::String modeButtonText (int modeId);
    /** The send button's tooltip in a mode: what the mode does. */
    juce::String modeSendTooltip (int modeId);
    /** The prompt editor's placeholder in a mode. */
    juce::String modePlaceholder (int modeId);
    /** The placeholder in a mode when offline generation answers: it can continue the tab's song
        or start one where the mode may change the song, and answers nothing in Analyze and Chat. */
    juce::String offlinePlaceholder (int modeId);
}
