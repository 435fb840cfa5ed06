/*
 * Supplies the assistant panel's mode and section texts, choosing the language at the moment each
 * one is asked for. One table holds a row per mode, and the button text, tooltip and placeholder
 * of a mode are found there by its id. The selector lists the rows as they stand, while the menu
 * fetches them in an order of its own. Nothing is cached, so a caller that has stored a text must
 * ask again after the language changes.
 */
#include "assistant/AIPanelTexts.h"

#include "app/foundation/L10n.h"

#include <array>

namespace AIPanelTexts
{
    namespace
    {
        struct ModeTexts
        {
            // The id is not the row's position: Auto has id 3 and stands second.
            int id;
            const char* name;
            Text selectorItem, menuRow, sendTooltip, placeholder;
        };

        // In the order of the mode selector's items. Auto is also the texts of unknown ids.
        const std::array<ModeTexts, 5> kModes { {
            { 1, "Compose", { "Mode: Compose", "モード: Compose" },
              { "Compose - always generate new music", "Compose - 必ず新曲を生成" },
              { "Compose: always generate and apply new music", "Compose: 必ず新曲を生成して適用" },
              { "Describe the music to generate...", "生成したい曲を説明..." } },
            { 3, "Auto", { "Mode: Auto", "モード: Auto" },
              { "Auto - AI picks compose / edit / answer", "Auto - 生成/編集/回答をAIが判断" },
              { "Auto: the AI decides \xe2\x80\x94 compose, edit, or answer", "Auto: 生成/編集/回答をAIが判断" },
              { "Compose, edit, or ask anything \xe2\x80\x94 the AI picks the right action...",
                "生成・編集・質問、なんでもそのまま入力(AIが判断)..." } },
            { 4, "Arrange", { "Mode: Arrange", "モード: Arrange" },
              { "Arrange - edit the existing song only", "Arrange - 既存の曲の編集だけ" },
              { "Arrange: edit the existing song only", "Arrange: 既存の曲の編集だけ" },
              { "Describe how to change the current song...", "今の曲をどう変えたいか説明..." } },
            { 2, "Analyze", { "Mode: Analyze", "モード: Analyze" },
              { "Analyze - review only, change nothing", "Analyze - 分析のみ・変更しない" },
              { "Analyze: review only, nothing is changed", "Analyze: 分析のみ・変更しない" },
              { "Ask for feedback on the current song...", "今の曲について分析・フィードバックを依頼..." } },
            { 5, "Chat", { "Mode: Chat", "モード: Chat" },
              { "Chat - talk only, change nothing", "Chat - 会話のみ・変更しない" },
              { "Chat: conversation only, nothing is changed", "Chat: 会話のみ・変更しない" },
              { "Ask anything about music or this app...", "音楽やこのアプリについて何でも質問..." } },
        } };

        // The menu lists Auto first, then Compose, Arrange, Analyze and Chat.
        constexpr std::array<int, 5> kMenuOrder { 3, 1, 4, 2, 5 };

        // Always returns a row of the static table, so callers need no check and may keep the
        // reference.
        const ModeTexts& modeTexts (int modeId)
        {
            for (const auto& mode : kModes)
                if (mode.id == modeId)
                    return mode;
            // The Auto row by position; reordering kModes means changing this index too.
            return kModes[1];
        }
    }

    // Both pointers hold UTF-8 bytes, which a juce::String built straight from a char pointer
    // would not decode.
    juce::String Text::get() const
    {
        // The English texts may hold UTF-8 punctuation too (the mode texts' dashes).
        return L10n::isJapanese() ? juce::String::fromUTF8 (japanese) : juce::String::fromUTF8 (english);
    }

    juce::String sendGlyph()
    {
        // The bytes are written as escapes, so the glyph does not depend on the encoding of the
        // source.
        return juce::String::fromUTF8 ("\xe2\x9e\xa4");
    }

    juce::String sectionLabel (int index)
    {
        static constexpr std::array<Text, 5> kLabels { {
            { "Chat", "チャット" }, { "Templates", "テンプレ" }, { "History", "履歴" },
            { "Tracks", "トラック" }, { "Sounds", "音源" },
        } };
        // An index out of range takes the nearest label: -1 gives Chat and 9 gives Sounds.
        return kLabels[(size_t) juce::jlimit (0, 4, index)].get();
    }

    std::vector<ModeItem> modeSelectorItems()
    {
        std::vector<ModeItem> items;
        for (const auto& mode : kModes)
            items.push_back ({ mode.id, mode.selectorItem.get() });
        return items;
    }

    std::vector<ModeItem> modeMenuRows()
    {
        std::vector<ModeItem> rows;
        // An id in kMenuOrder without a row in kModes would show Auto's text beside that id.
        for (auto id : kMenuOrder)
            rows.push_back ({ id, modeTexts (id).menuRow.get() });
        return rows;
    }

    // The name becomes a string without UTF-8 decoding, so the names in kModes must stay ASCII.
    juce::String modeButtonText (int modeId)      { return modeTexts (modeId).name; }
    juce::String modeSendTooltip (int modeId)     { return modeTexts (modeId).sendTooltip.get(); }
    juce::String modePlaceholder (int modeId)     { return modeTexts (modeId).placeholder.get(); }

    juce::String offlinePlaceholder (int modeId)
    {
        static constexpr Text kComposes { "Offline: continues the song, or starts one...", "オフライン: 曲の続きか短い曲を作ります..." };
        static constexpr Text kAnswers { "Offline: answers need an AI model.", "オフライン: 回答にはAIモデルが必要です。" };
        // Ids 2 and 5 are Analyze and Chat. Any other id, an unknown one included, gets the
        // composing text.
        return (modeId == 2 || modeId == 5 ? kAnswers : kComposes).get();
    }
}
