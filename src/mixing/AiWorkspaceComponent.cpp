/*
 * Paints a page of four tabs and answers mouse presses on it; the tabs, rows and cards are drawn
 * shapes, not child components. getLayout works out their rectangles from the current size, and
 * paint and mouseDown both call it, so a press is tested against what was drawn. The selected tab
 * picks the entries of the text and colour tables; the settings tab has none there and is handled
 * on its own path. A pressed card goes to pressCard, which hands a preset to the main component or
 * a request to the AI panel.
 */
#include "mixing/AiWorkspaceComponent.h"

#include "app/foundation/L10n.h"
#include "app/foundation/Theme.h"
#include "assistant/AIPanelComponent.h"
#include "main/MainComponent.h"

namespace
{
    // Keeps both languages side by side; the text function picks one at each call, so nothing
    // translated is stored.
    struct Text { const char* english; const char* japanese; };
    struct Card { Text title, description; };

    const Text kTabNames[] = { { "Chat", "チャット" }, { "Templates", "テンプレート" }, { "History", "履歴" }, { "Settings", "設定" } };
    // Full widths need 386 pixels with the three gaps of 4 between them; getLayout narrows the
    // last tabs first when there is less.
    const int kTabWidths[] = { 92, 118, 82, 82 };

    const Text kGenres[] = { { "All", "すべて" }, { "Orchestra", "オーケストラ" }, { "EDM", "EDM" }, { "Lo-fi", "Lo-fi" },
                             { "Rock", "ロック" }, { "Hip Hop", "ヒップホップ" }, { "Ambient", "アンビエント" } };

    const Text kHeadings[] = { { "Chat Actions", "チャットアクション" }, { "Prompt Templates", "プロンプトテンプレート" },
                               { "Conversation History", "会話履歴" } };
    const Text kPreviewTitles[] = { { "Project context", "プロジェクト文脈" }, { "Template preview", "テンプレートプレビュー" },
                                    { "History preview", "履歴プレビュー" } };
    // Indexed by tab. A card adds its own index, so the chat cards use track colours 6 to 9, the
    // templates 2 to 5 and the history 10 to 13.
    const int kColourBases[] = { 6, 2, 10 };

    // Indexed by tab, then by card. The English titles of the second group are also what pressCard
    // passes on as preset names, so rewording one changes more than the display.
    const Card kCards[3][4] = {
        { { { "Compose from project", "プロジェクトから作曲" },
            { "Use the current tracks as context and ask AI to continue the arrangement", "現在のトラックを文脈として、AIにアレンジの続きを依頼します" } },
          { { "Analyze arrangement", "アレンジを分析" },
            { "Ask for structure, harmony, density and production feedback", "構成、ハーモニー、密度、プロダクション面のフィードバックを依頼します" } },
          { { "Fix mix balance", "ミックスバランスを調整" },
            { "Ask AI for volume, instrument and effect adjustments", "音量、楽器、エフェクト調整をAIに依頼します" } },
          { { "Create variation", "バリエーションを作成" },
            { "Generate a related version while preserving the current direction", "現在の方向性を保った関連バージョンを生成します" } } },
        { { { "Orchestra", "オーケストラ" },
            { "Full cinematic cue with strings, piano, percussion and ambience", "ストリングス、ピアノ、パーカッション、アンビエンスによる映画的なキュー" } },
          { { "Lo-fi Band", "Lo-fiバンド" },
            { "Warm keys, simple bass, dusty drums and soft texture", "温かい鍵盤、シンプルなベース、ざらついたドラム、柔らかな質感" } },
          { { "EDM Drop", "EDMドロップ" },
            { "Lead motif, bass movement, drums, chords and riser FX", "リードモチーフ、ベースの動き、ドラム、コード、ライザーFX" } },
          { { "Jazz Funk", "ジャズファンク" },
            { "Tight groove with bass, brass stabs, clav and rhythm keys", "ベース、ブラススタブ、クラビ、リズム鍵盤によるタイトなグルーブ" } } },
        { { { "Recent prompt", "最近のプロンプト" },
            { "Open the right-side history tab and continue from the latest request", "右側の履歴タブを開き、最新の依頼から続けます" } },
          { { "Generated candidates", "生成候補" },
            { "Review AI candidate songs before applying them to the active song tab", "アクティブな曲タブへ適用する前にAI候補曲を確認します" } },
          { { "Applied to tracks", "トラックへ適用済み" },
            { "Check the last material added to tracks", "最後にトラックへ追加された素材を確認します" } },
          { { "Reference MIDI", "参照MIDI" },
            { "Open the reference MIDI generator and compare candidate variations", "参照MIDIジェネレーターを開き、候補バリエーションを比較します" } } },
    };

    /** The requests of the chat-action cards, in English whatever the interface language. */
    const char* const kChatPrompts[] = {
        "Continue the current project into a complete 16 bar arrangement. Keep the existing track roles, improve phrase contrast, "
        "and add clear note density changes between sections.",
        "Analyze the current project. Focus on arrangement structure, harmonic clarity, track roles, density, groove, and what "
        "should be changed next.",
        "Review the current mix balance. Suggest concrete volume, instrument and effect changes for each track, but do not compose "
        "new notes unless asked.",
        "Create a variation of the current idea. Preserve the core mood and instrumentation, but change rhythm, contour and register "
        "enough to feel like a second section.",
    };

    constexpr int kPreviewWidth = 330;
    // Measured on the heading's width, which is the component's width less 148 when nothing is
    // squeezed: the preview appears from a width of 909 on and leaves the cards at least 419
    // pixels.
    constexpr int kMinHeadingWidthForPreview = 761;

    juce::String text (const Text& t) { return L10n::text (t.english, t.japanese); }

    // Subtracting margins from a very small component goes below zero; a size held to 0 simply
    // holds no point.
    int floor0 (int value) { return juce::jmax (0, value); }
}

AiWorkspaceComponent::AiWorkspaceComponent (MainComponent& mainComponent, int initialTab)
    : owner (mainComponent), selectedTab (juce::jlimit (0, 3, initialTab))
{
}

void AiWorkspaceComponent::setSelectedTab (int tab)
{
    // The tab is used as a table index, so it is held to 0..3: a 7 selects the settings tab.
    selectedTab = juce::jlimit (0, 3, tab);
    repaint();
}

// Computes the rectangles afresh from the size alone, for all tabs at once, so they overlap and
// the caller must use only those of the selected tab. Sizes are taken from the space still left,
// so a small component shrinks the last parts to nothing. At 1000 x 600 the top bar is 976 x 32 at
// (12, 12), the body starts at y 54, the cards begin at x 136 and are 510 wide, and the preview
// begins at x 658.
AiWorkspaceComponent::Layout AiWorkspaceComponent::getLayout() const
{
    const int W = getWidth(), H = getHeight();
    const int iw = floor0 (W - 24), ih = floor0 (H - 24), tb = juce::jmin (ih, 32);

    Layout layout;
    layout.topBar = { 12, 12, iw, tb };
    int x = 18, space = floor0 (W - 36);
    for (int k = 0; k < 4; ++k)
    {
        // With 200 pixels of space Chat gets 92, the gap 4 and Templates the remaining 104;
        // History and Settings end up with no width and can't be pressed.
        const int width = juce::jmin (space, kTabWidths[k]);
        layout.tabs[(size_t) k] = { x, 12, width, tb };
        space -= width;
        const int gap = juce::jmin (space, 4);
        space -= gap;
        x += width + gap;
    }

    const int g = juce::jmin (ih - tb, 10);
    const int y0 = 12 + tb + g, ch = floor0 (ih - tb - g);

    layout.settingsCard = { 24, y0 + 12, floor0 (iw - 24), juce::jmin (floor0 (ch - 24), 190) };
    {
        // Title, text and button stacked from the card's top; the button sits below the top band.
        const auto& card = layout.settingsCard;
        // drawSettingsTab repeats these steps for the title and text, starting 14 below the card's
        // top, which is the same y0 + 26. Change both together, or the text and the button drift
        // apart.
        const int titleTop = y0 + 26;
        const int textTop = titleTop + juce::jmin (floor0 (card.getHeight() - 28), 26);
        const int buttonTop = textTop + juce::jmin (floor0 (card.getBottom() - textTop), 56);
        layout.settingsButton = { 40, buttonTop, 170, juce::jmin (floor0 (card.getBottom() - buttonTop), 34) };
    }

    const int sw = juce::jmin (iw, 112);
    layout.genreList = { 12, y0, sw, ch };
    int rowSpace = floor0 (ch - 20);
    for (int k = 0; k < 7; ++k)
    {
        const int height = juce::jmin (rowSpace, 28);
        // Rows keep their fixed step of 28 and only lose height: with 80 pixels left for rows the
        // heights are 28, 28, 24 and then 0.
        layout.genreRows[(size_t) k] = { 20, y0 + 10 + 28 * k, floor0 (sw - 16), height };
        rowSpace -= height;
    }

    const int gapAfterList = juce::jmin (iw - sw, 12);
    const int hx = 12 + sw + gapAfterList, hw = floor0 (iw - sw - gapAfterList), hh = juce::jmin (ch, 30);
    layout.heading = { hx, y0, hw, hh };
    layout.hasPreview = hw >= kMinHeadingWidthForPreview;
    // The 12 added to the preview's width is the gap between the cards and the preview.
    const int cw = layout.hasPreview ? hw - (kPreviewWidth + 12) : hw;
    layout.cardsArea = { hx, y0 + hh, cw, floor0 (ch - hh) };
    if (layout.hasPreview)
        layout.preview = { 12 + iw - kPreviewWidth, y0 + hh, kPreviewWidth, floor0 (ch - hh) };

    int cardTop = layout.cardsArea.getY(), cardSpace = layout.cardsArea.getHeight();
    for (int i = 0; i < 4; ++i)
    {
        const int height = juce::jmin (cardSpace, 78);
        // A slot of 78 holds a card of 74 with 2 pixels free above and below. In a space of 100
        // the first slot takes 78 and the gap 10, so the second card is 8 high and the others are
        // empty.
        layout.cards[(size_t) i] = { layout.cardsArea.getX(), cardTop + 2, cw, floor0 (height - 4) };
        cardSpace -= height;
        const int gap = juce::jmin (cardSpace, 10);
        cardSpace -= gap;
        cardTop += height + gap;
    }
    return layout;
}

//==============================================================================
void AiWorkspaceComponent::mouseDown (const juce::MouseEvent& e)
{
    // The tabs are tested first because they work whatever tab is selected; below them the
    // selected tab decides which rectangles count.
    const auto layout = getLayout();
    const auto p = e.getPosition();

    for (int k = 0; k < 4; ++k)
    {
        if (layout.tabs[(size_t) k].contains (p))
        {
            setSelectedTab (k);
            return;
        }
    }

    if (selectedTab == 3)
    {
        const auto& card = layout.settingsCard;
        // Two areas open the settings: the card's top 60 pixels across its full width, and the
        // button. At full size the band ends at y 126 and the button starts at 162; a press
        // between them does nothing.
        const juce::Rectangle<int> topBand { 24, card.getY(), floor0 (getWidth() - 48), juce::jmin (60, card.getHeight()) };
        if (topBand.contains (p) || layout.settingsButton.contains (p))
            owner.showSettingsDialog (2, {});
        // Returns even when nothing was hit, since the genre rows and cards lie in the same space
        // but aren't drawn on this tab.
        return;
    }

    for (int k = 0; k < 7; ++k)
    {
        if (layout.genreRows[(size_t) k].contains (p))
        {
            selectedGenre = k;
            repaint();
            return;
        }
    }

    for (int i = 0; i < 4; ++i)
    {
        // The whole card reacts, not just the button drawn on it.
        if (layout.cards[(size_t) i].contains (p))
        {
            pressCard (i);
            return;
        }
    }
}

// Acts on a card by the selected tab. The card index must be 0..3, as mouseDown passes it, because
// it goes straight into the tables.
void AiWorkspaceComponent::pressCard (int card)
{
    if (selectedTab == 1)
    {
        // The English title is the preset's name here, whatever language the card is shown in.
        owner.applyAIPromptPreset (kCards[1][card].title.english);
        return;
    }
    // Cards of the history tab end here without an action.
    if (selectedTab != 0)
        return;

    auto* panel = owner.getAIPanel();
    // Without a panel there is nowhere to put the request, so the press is dropped.
    if (panel == nullptr)
        return;
    // The analysis and mix cards ask for advice and use chat mode; the other two ask for new music
    // and use compose mode.
    if (card == 1 || card == 2)
        panel->setChatMode();
    else
        panel->setComposeMode();
    panel->setPromptText (kChatPrompts[card]);
    panel->focusPromptEditor();
}

//==============================================================================
void AiWorkspaceComponent::paint (juce::Graphics& g)
{
    g.fillAll (Theme::bgDarker);
    const auto layout = getLayout();

    g.setColour (juce::Colour (0xff131315));
    g.fillRoundedRectangle (layout.topBar.toFloat(), 5.0f);
    g.setColour (juce::Colour (0xff2e2e32));
    g.drawRoundedRectangle (layout.topBar.toFloat(), 5.0f, 1.0f);

    const int tb = layout.topBar.getHeight();
    for (int k = 0; k < 4; ++k)
    {
        const auto tab = layout.tabs[(size_t) k];
        const bool selected = k == selectedTab;
        if (selected)
        {
            g.setColour (juce::Colours::white.withAlpha (0.035f));
            // The highlight sits 4 pixels inside the bar, from y 16 to 40 at full height, and the
            // accent line from 39 to 41 covers its lower edge.
            g.fillRoundedRectangle (juce::Rectangle<int> (tab.getX() + 1, 16, floor0 (tab.getWidth() - 2), floor0 (tb - 8)).toFloat(), 4.0f);
            g.setColour (Theme::accentBright);
            g.fillRect (tab.getX() + 8, 12 + tb - 5, floor0 (tab.getWidth() - 16), 2);
        }
        g.setColour (selected ? Theme::textBright : Theme::textSecondary);
        g.setFont (Theme::fontOptions (12.0f, selected ? 1 : 0));
        g.drawText (text (kTabNames[k]), tab, juce::Justification::centred, true);
    }

    // Must return before the heading, card and preview tables are read: they hold three entries,
    // and the settings tab is index 3.
    if (selectedTab == 3)
    {
        drawSettingsTab (g, layout);
        return;
    }

    g.setColour (juce::Colour (0xff18181a));
    g.fillRoundedRectangle (layout.genreList.toFloat(), 6.0f);
    g.setColour (juce::Colour (0xff2f2f33));
    g.drawRoundedRectangle (layout.genreList.toFloat(), 6.0f, 1.0f);
    for (int k = 0; k < 7; ++k)
    {
        const auto row = layout.genreRows[(size_t) k];
        // A row that got no height would otherwise still draw its text and highlight.
        if (row.getHeight() <= 0)
            continue;
        const bool selected = k == selectedGenre;
        if (selected)
        {
            g.setColour (juce::Colour (0xff29292c));
            g.fillRoundedRectangle (row.toFloat(), 4.0f);
        }
        g.setColour (selected ? Theme::textBright : Theme::textSecondary);
        g.setFont (Theme::fontOptions (12.0f, selected ? 1 : 0));
        // The text starts 8 pixels inside the row, which begins at x 20, and keeps the same margin
        // on the right.
        g.drawText (text (kGenres[k]), juce::Rectangle<int> (28, row.getY(), floor0 (row.getWidth() - 16), row.getHeight()),
                    juce::Justification::centredLeft, true);
    }

    g.setColour (Theme::textBright);
    g.setFont (Theme::fontOptions (15.0f, 1));
    g.drawText (text (kHeadings[selectedTab]), layout.heading, juce::Justification::centredLeft, true);

    juce::String titles[4], descriptions[4];
    for (int i = 0; i < 4; ++i)
    {
        titles[i] = text (kCards[selectedTab][i].title);
        descriptions[i] = text (kCards[selectedTab][i].description);
    }
    drawCards (g, layout, titles, descriptions, kColourBases[selectedTab]);
    // The preview's notes take the colour of the tab's first card.
    if (layout.hasPreview)
        drawPreviewPanel (g, layout.preview, text (kPreviewTitles[selectedTab]), Theme::trackColour (kColourBases[selectedTab]));
}

void AiWorkspaceComponent::drawSettingsTab (juce::Graphics& g, const Layout& layout)
{
    const auto card = layout.settingsCard;
    g.setColour (juce::Colour (0xff18181a));
    g.fillRoundedRectangle (card.toFloat(), 8.0f);
    g.setColour (juce::Colour (0xff333337));
    g.drawRoundedRectangle (card.toFloat(), 8.0f, 1.0f);

    // Leaves 16 pixels on both sides of the text inside the card, which is itself 24 narrower than
    // the top bar.
    const int width = floor0 (layout.topBar.getWidth() - 56);
    const int titleTop = card.getY() + 14;
    const int titleHeight = juce::jmin (floor0 (card.getHeight() - 28), 26);
    g.setColour (Theme::textBright);
    g.setFont (Theme::fontOptions (16.0f, 1));
    g.drawText (L10n::text ("AI Model Settings", "AIモデル設定"), juce::Rectangle<int> (40, titleTop, width, titleHeight),
                juce::Justification::centredLeft, true);

    const int textTop = titleTop + titleHeight;
    g.setColour (Theme::textSecondary);
    g.setFont (Theme::fontOptions (12.0f));
    // The text fills the space down to the button, 56 pixels at full size, in at most three lines;
    // the scale of 1.0 keeps the letters from being squeezed to fit.
    g.drawFittedText (L10n::text ("Models, API keys, response language, and generation limits are managed in Settings.",
                                  "モデル、APIキー、応答言語、生成上限は設定画面で管理します。"),
                      { 40, textTop, width, layout.settingsButton.getY() - textTop }, juce::Justification::topLeft, 3, 1.0f);

    const auto button = layout.settingsButton;
    // On a very low card getLayout leaves the button no height, and its label is left out as well.
    if (button.getHeight() <= 0)
        return;
    g.setColour (juce::Colour (0xff263447));
    g.fillRoundedRectangle (button.toFloat(), 5.0f);
    g.setColour (Theme::accentLight.withAlpha (0.7f));
    g.drawRoundedRectangle (button.toFloat(), 5.0f, 1.0f);
    g.setColour (Theme::textBright);
    g.setFont (Theme::fontOptions (12.0f, 1));
    g.drawText (L10n::text ("Open AI Settings", "AI設定を開く"), button, juce::Justification::centred, true);
}

void AiWorkspaceComponent::drawCards (juce::Graphics& g, const Layout& layout, const juce::String (&titles)[4],
                                      const juce::String (&descriptions)[4], int colourBase)
{
    for (int i = 0; i < 4; ++i)
    {
        const auto box = layout.cards[(size_t) i];
        // Cards that found no room in the layout are skipped, so their fixed-offset lines and
        // button don't spill below the list.
        if (box.getHeight() <= 0)
            continue;
        const int x = box.getX(), y = box.getY(), w = box.getWidth(), h = box.getHeight();

        g.setColour (juce::Colour (0xff1a1a1c));
        g.fillRoundedRectangle (box.toFloat(), 7.0f);
        g.setColour (juce::Colour (0xff313135));
        g.drawRoundedRectangle (box.toFloat(), 7.0f, 1.0f);

        g.setColour (Theme::trackColour (colourBase + i));
        // The coloured block ends at x + 66, which leaves 12 pixels before the text at x + 78.
        g.fillRoundedRectangle (juce::Rectangle<int> (x + 12, y + 12, 54, floor0 (h - 24)).toFloat(), 5.0f);
        g.setColour (juce::Colours::black.withAlpha (0.3f));
        g.drawLine ((float) x + 22, (float) y + 24, (float) x + 56, (float) y + 18, 1.0f);
        g.drawLine ((float) x + 22, (float) y + 34, (float) x + 56, (float) y + 26, 1.0f);
        g.drawLine ((float) x + 22, (float) y + 44, (float) x + 56, (float) y + 34, 1.0f);

        g.setColour (Theme::textBright);
        g.setFont (Theme::fontOptions (13.0f, 1));
        g.drawText (titles[i], juce::Rectangle<int> (x + 78, y + 10, floor0 (w - 78), 22), juce::Justification::centredLeft, true);
        g.setColour (Theme::textSecondary);
        g.setFont (Theme::fontOptions (12.0f));
        // The width stops 120 pixels before the card's right edge; the button starts at 106, so
        // the description stays 14 pixels clear of it.
        g.drawFittedText (descriptions[i], { x + 78, y + 34, floor0 (w - 198), floor0 (h - 34) }, juce::Justification::topLeft, 2, 1.0f);

        // Centred on the card's height: in a card 74 high the button runs from y + 23 to y + 51,
        // with its middle at 37.
        const juce::Rectangle<int> button { x + w - 106, y - 2 + h / 2 - 12, 88, 28 };
        g.setColour (juce::Colour (0xff26262a));
        g.fillRoundedRectangle (button.toFloat(), 5.0f);
        g.setColour (Theme::accentBright.withAlpha (0.7f));
        g.drawRoundedRectangle (button.toFloat(), 5.0f, 1.0f);
        g.setColour (Theme::accentLight);
        g.setFont (Theme::fontOptions (12.0f, 1));
        g.drawFittedText (L10n::text ("Use prompt", "プロンプトを使用"), button.reduced (4, 0), juce::Justification::centred, 1);
    }
}

void AiWorkspaceComponent::drawPreviewPanel (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& title, juce::Colour colour)
{
    const int x = area.getX(), y = area.getY();
    g.setColour (juce::Colour (0xff18181a));
    g.fillRoundedRectangle (area.toFloat(), 7.0f);
    g.setColour (juce::Colour (0xff313135));
    g.drawRoundedRectangle (area.toFloat(), 7.0f, 1.0f);

    // The width of 302 is the panel's fixed 330 less 14 on both sides; the offsets below count on
    // that width too.
    const juce::Rectangle<int> inner { x + 14, y + 14, 302, floor0 (area.getHeight() - 28) };
    int top = inner.getY(), left = inner.getHeight();
    // Hands out height from the top down: it grants what is left at most, moves top past it and
    // returns the amount. The parts below ask for 300 in all, so a panel of at least 328 shows
    // them complete, and a lower one loses the buttons first, then the grid's lower part.
    const auto take = [&] (int wanted) { const int got = juce::jmin (left, wanted); left -= got; top += got; return got; };

    const int titleHeight = take (24);
    g.setColour (Theme::textBright);
    g.setFont (Theme::fontOptions (13.0f, 1));
    g.drawText (title, juce::Rectangle<int> (inner.getX(), inner.getY(), inner.getWidth(), titleHeight), juce::Justification::centredLeft, true);

    const int rowTop = top;
    const int row = take (32);
    const juce::Rectangle<int> selector { x + 14, rowTop + 3, 302, floor0 (row - 6) };
    g.setColour (juce::Colour (0xff131315));
    g.fillRoundedRectangle (selector.toFloat(), 4.0f);
    g.setColour (juce::Colour (0xff343438));
    g.drawRoundedRectangle (selector.toFloat(), 4.0f, 1.0f);
    g.setColour (Theme::textSecondary);
    g.setFont (Theme::fontOptions (12.0f));
    const juce::Rectangle<int> selectorText { x + 24, selector.getY(), 282, selector.getHeight() };
    g.drawText ("Skelvane Gen 2 Pro", selectorText, juce::Justification::centredLeft, true);
    g.drawText (juce::String::fromUTF8 ("▾"), selectorText, juce::Justification::centredRight, false);

    take (10);
    const int gy = top;
    const int gh = take (190);
    const juce::Rectangle<int> grid { x + 14, gy, 302, gh };
    if (gh > 0)
    {
        // Restores the clip region when this block ends; without it the buttons below the grid
        // would be clipped away.
        juce::Graphics::ScopedSaveState clip (g);
        g.reduceClipRegion (grid);
        g.setColour (juce::Colour (0xff0e0e10));
        g.fillRoundedRectangle (grid.toFloat(), 5.0f);
        g.setColour (juce::Colour (0xffe4e6e8));
        g.fillRect (x + 14, gy, 28, gh);
        g.setColour (juce::Colour (0xff1c1c1f));
        for (int ky = gy; ky < gy + gh; ky += 15)
            g.fillRect (x + 14, ky, 28, 1);
        g.setColour (juce::Colour (0xff131315));
        // The dark keys come every 30 pixels, every second key line, and end at x + 42, where the
        // grid begins.
        for (int j = 0; gy + 8 + 30 * j < gy + gh; ++j)
            g.fillRect (x + 26, gy + 8 + 30 * j, 16, 8);
        g.setColour (juce::Colours::white.withAlpha (0.045f));
        for (int gx = x + 42; gx < grid.getRight(); gx += 22)
            g.fillRect (gx, gy, 1, gh);
        for (int ly = gy; ly < gy + gh; ly += 15)
            g.fillRect (x + 42, ly, grid.getRight() - (x + 42), 1);
        g.setColour (colour);
        for (int k = 0; k < 28; ++k)
        {
            // The columns repeat after ten bars, since 23 * 10 is 230. The furthest bar starts at
            // x + 257 and is at most 36 wide, so it ends before the grid's right edge at x + 316.
            const int barX = x + 50 + (23 * k) % 230;
            // Holding the height to at least 66 keeps the divisor at 24 or more, so it can't reach
            // zero in a low grid; bars that then fall below the grid are clipped. At the full 190
            // the divisor is 148, which gives four rows, at 18, 55, 92 and 129.
            const int barY = gy + 18 + (37 * k) % (juce::jmax (66, gh) - 42);
            // The mask lets the width step through 12, 20, 28 and 36 and start again: bar 3 is 36
            // wide, bar 4 is 12.
            g.fillRoundedRectangle ((float) barX, (float) barY, (float) (12 + ((8 * k) & 24)), 3.0f, 1.5f);
        }
    }

    take (12);
    const int buttonTop = top + 1;
    // One pixel is kept free above and below the buttons, so the full height is 30.
    const int buttonHeight = floor0 (take (32) - 2);
    // Nothing is drawn when the parts above used up the height.
    if (buttonHeight <= 0)
        return;
    const juce::Rectangle<int> play { x + 15, buttonTop, 32, buttonHeight }, add { x + 185, buttonTop, 130, buttonHeight };
    for (const auto& button : { play, add })
    {
        g.setColour (juce::Colour (0xff242428));
        g.fillRoundedRectangle (button.toFloat(), 5.0f);
        g.setColour (juce::Colour (0xff3f3f45));
        g.drawRoundedRectangle (button.toFloat(), 5.0f, 1.0f);
    }
    g.setColour (Theme::textBright);
    g.setFont (Theme::fontOptions (12.0f, 1));
    g.drawText (juce::String::fromUTF8 ("▶"), play, juce::Justification::centred, false);
    g.drawText (L10n::text ("Add to Track", "トラックに追加"), add, juce::Justification::centred, true);
}
