/*
 * Builds the quantise box, runs it modally and turns its fields into a Choice. makeWindow() and
 * readChoice() are tied together by the field names and by item ids, which count from 1 in list
 * order, so a change to a list must be matched in both. ask() joins the two, while either can also
 * be used alone.
 */
#include "main/QuantizeDialog.h"

#include "app/foundation/L10n.h"

namespace QuantizeDialog
{
    namespace
    {
        struct Meter
        {
            const char* label;
            int numerator;
            int denominator;
        };

        // Items 2 and up of the meter list; item 1 keeps the song's meter.
        constexpr Meter kMeters[] = { { "4/4", 4, 4 }, { "3/4", 3, 4 }, { "6/8", 6, 8 }, { "8/8", 8, 8 } };

        // Finds the item whose grid equals the given ticks exactly; any other value selects item
        // 3. With 480 ticks per quarter, 240 gives item 2, while 120 matches none of the three
        // tested and so gives 3.
        int itemOfGrid (int grid, int quarter)
        {
            for (const int id : { 1, 2, 4 })
                if (grid == gridTicksForItem (id, quarter))
                    return id;
            return 3;
        }
    }

    // At 480 ticks per quarter the items give 480, 240, 120 and 60. Integer division could reach 0
    // for a small quarter (4 / 8), so the result is held to at least 1.
    int gridTicksForItem (int id, int quarterTicks)
    {
        const auto quarter = juce::jmax (1, quarterTicks);
        switch (id)
        {
            case 1:  return quarter;
            case 2:  return juce::jmax (1, quarter / 2);
            case 4:  return juce::jmax (1, quarter / 8);
            default: return juce::jmax (1, quarter / 4);
        }
    }

    std::unique_ptr<juce::AlertWindow> makeWindow (const Request& request, const juce::String& message,
                                                   juce::Component* associatedComponent)
    {
        const auto quarter = juce::jmax (1, request.quarterTicks);
        auto window = std::make_unique<juce::AlertWindow> (L10n::text ("Quantize", "クオンタイズ"), message,
                                                           juce::MessageBoxIconType::NoIcon, associatedComponent);

        // The song's own meter is item 1, which moves the entries of kMeters to items 2 to 5.
        juce::StringArray meters { L10n::text ("Project ", "プロジェクト ") + juce::String (request.songNumerator) + "/"
                                   + juce::String (request.songDenominator) };
        for (const auto& meter : kMeters)
            meters.add (meter.label);
        window->addComboBox ("meter", meters, L10n::text ("Meter", "拍子"));
        window->addComboBox ("grid", { "1/4", "1/8", "1/16", "1/32" }, L10n::text ("Grid", "グリッド"));
        window->addTextEditor ("amount", juce::String (request.initialAmountPercent), L10n::text ("Amount %", "適用量 %"));
        window->addComboBox ("target", { L10n::text ("Starts only", "開始位置のみ"), L10n::text ("Starts and lengths", "開始位置と長さ") },
                             L10n::text ("Target", "対象"));
        // The selections are set without notification, as they are only starting values.
        window->getComboBoxComponent ("meter")->setSelectedId (1, juce::dontSendNotification);
        window->getComboBoxComponent ("grid")->setSelectedId (itemOfGrid (request.initialGridTicks, quarter), juce::dontSendNotification);
        window->getComboBoxComponent ("target")->setSelectedId (request.initialLengths ? 2 : 1, juce::dontSendNotification);
        window->addButton (L10n::text ("Quantize", "クオンタイズ"), 1, juce::KeyPress (juce::KeyPress::returnKey));
        window->addButton (L10n::text ("Cancel", "キャンセル"), 0, juce::KeyPress (juce::KeyPress::escapeKey));
        return window;
    }

    Choice readChoice (juce::AlertWindow& window, int quarterTicks)
    {
        Choice choice;
        auto* meter = window.getComboBoxComponent ("meter");
        const auto meterId = meter != nullptr ? meter->getSelectedId() : 1;
        // Item 2 is kMeters[0], hence the offset; the range must grow with the table. Item 1
        // leaves both meter fields at 0.
        if (meterId >= 2 && meterId <= 5)
        {
            choice.meterNumerator = kMeters[meterId - 2].numerator;
            choice.meterDenominator = kMeters[meterId - 2].denominator;
        }
        auto* grid = window.getComboBoxComponent ("grid");
        // A missing box or one with nothing selected (id 0) counts as item 3, the sixteenth grid.
        choice.gridItem = grid != nullptr && grid->getSelectedId() > 0 ? grid->getSelectedId() : 3;
        choice.gridTicks = gridTicksForItem (choice.gridItem, quarterTicks);
        const auto amount = window.getTextEditorContents ("amount").trim();
        // Text without a leading number reads as 0, so "abc" gives 0, while "150" is held to 100.
        choice.amountPercent = amount.isEmpty() ? 100 : juce::jlimit (0, 100, amount.getIntValue());
        auto* target = window.getComboBoxComponent ("target");
        choice.quantizeLengths = target == nullptr || target->getSelectedId() == 2;
        return choice;
    }

    std::optional<Choice> ask (const Request& request, juce::Component* associatedComponent)
    {
        auto window = makeWindow (request,
                                  L10n::text ("Choose how selected clip notes should snap before changing them.",
                                              "変更前に、選択クリップのノートをどう揃えるか選んでください。"),
                                  associatedComponent);
        // Only the Quantize button returns 1; the window is still alive afterwards, so its fields
        // can be read.
        if (window->runModalLoop() != 1)
            return std::nullopt;
        return readChoice (*window, request.quarterTicks);
    }
}
