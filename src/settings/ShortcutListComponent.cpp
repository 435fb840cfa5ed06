/*
 * Shows the keyboard shortcuts as a scrolling list grouped by category. The component turns the
 * reference table into categories once, while it is constructed, reading rebindable keys from the
 * bindings at that moment, and hands a copy to the content component inside its viewport. The
 * content works out its own height from the data and paints every row itself, with each key drawn
 * as a small cap. Height calculation and painting walk the same data with the same constants and
 * must be changed together.
 */
#include "settings/ShortcutListComponent.h"

#include "app/foundation/L10n.h"
#include "app/foundation/Theme.h"
#include "main/KeyBindingText.h"

namespace
{
    constexpr int kShortcutListMargin = 16;
    // A category's height covers its title, the line below it and the gap after its rows: 44 - 12
    // = 32 lie above the first row and 12 follow the last.
    constexpr int kCategoryHeight = 44, kShortcutTitleHeight = 28, kShortcutRowHeight = 24, kCategoryGap = 12;
    // The padding is the total for both sides of a cap, so the text has 7 pixels left and right.
    constexpr int kCapPadding = 14, kCapGap = 4, kPlusAdvance = 10;

    // Used both to measure and to draw the caps; two different fonts would leave the text too wide
    // or too narrow for its cap.
    juce::Font capFont()
    {
        return Theme::fontOptions (12.0f, juce::Font::bold);
    }

    /** The glyph bounding box's width in the cap font, up to the next whole pixel. */
    int capTextWidth (const juce::String& text)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (capFont(), text, 0.0f, 0.0f);
        return (int) std::ceil (glyphs.getBoundingBox (0, -1, true).getWidth());
    }

    /** One row of the reference: its category and action in both languages, its keys (the
        Japanese text only where the keys name something other than keys), and the binding whose
        keys it shows instead where the user may rebind them. */
    const struct
    {
        // Rows of one category must stand next to each other, because buildData only compares a
        // row with the category it added last.
        const char* category;
        const char* categoryJa;
        const char* action;
        const char* actionJa;
        // Split at each plus sign into separate caps, so "Ctrl+1 ... 9" becomes "Ctrl" and "1 ...
        // 9". For rows with a binding this text is not shown.
        const char* keys;
        const char* keysJa;
        // A pointer to a member of KeyBindings, so the static table can name a binding without
        // having an object. Null marks keys that are shown as written here.
        KeyBindings::Binding KeyBindings::* binding;
    } kReference[] = {
        { "Transport", "トランスポート", "Play / Pause", "再生 / 一時停止", "Space", nullptr, &KeyBindings::play },
        { "Transport", "トランスポート", "Stop", "停止", "Stop button", "停止ボタン", nullptr },
        { "Transport", "トランスポート", "Record", "録音", "R", nullptr, &KeyBindings::record },
        { "Transport", "トランスポート", "Loop On/Off", "ループのオン / オフ", "L", nullptr, &KeyBindings::loopToggle },
        { "Transport", "トランスポート", "Loop In (start) point", "ループの開始位置", "[", nullptr, &KeyBindings::loopSetIn },
        { "Transport", "トランスポート", "Loop Out (end) point", "ループの終了位置", "]", nullptr, &KeyBindings::loopSetOut },
        { "File", "ファイル", "New Project", "新規プロジェクト", "Ctrl+N", nullptr, &KeyBindings::newProject },
        { "File", "ファイル", "Open Project", "プロジェクトを開く", "Ctrl+O", nullptr, &KeyBindings::open },
        { "File", "ファイル", "Save", "保存", "Ctrl+S", nullptr, &KeyBindings::save },
        { "File", "ファイル", "Save As", "名前を付けて保存", "Ctrl+Shift+S", nullptr, nullptr },
        { "File", "ファイル", "MIDI Import", "MIDIをインポート", "Ctrl+I", nullptr, nullptr },
        { "File", "ファイル", "Quick Audio Export", "クイック書き出し", "Ctrl+E", nullptr, nullptr },
        { "File", "ファイル", "Quit", "終了", "Ctrl+Q", nullptr, nullptr },
        { "Edit", "編集", "Undo", "元に戻す", "Ctrl+Z", nullptr, &KeyBindings::undo },
        { "Edit", "編集", "Redo", "やり直し", "Ctrl+Y", nullptr, &KeyBindings::redo },
        { "Edit", "編集", "Redo (alternate)", "やり直し（別のキー）", "Ctrl+Shift+Z", nullptr, nullptr },
        { "Edit", "編集", "Quantize Selected Clip", "選択クリップをクオンタイズ", "Q", nullptr, nullptr },
        { "Edit", "編集", "New Track", "新しいトラック", "Ctrl+T", nullptr, &KeyBindings::newTrack },
        { "Timeline", "タイムライン", "Copy Clip", "クリップをコピー", "Ctrl+C", nullptr, nullptr },
        { "Timeline", "タイムライン", "Paste Clip", "クリップを貼り付け", "Ctrl+V", nullptr, nullptr },
        { "Timeline", "タイムライン", "Delete Clip", "クリップを削除", "Delete", nullptr, nullptr },
        { "Timeline", "タイムライン", "Horizontal Zoom", "横方向のズーム", "Alt+Wheel", "Alt+ホイール", nullptr },
        { "Timeline", "タイムライン", "Vertical Zoom (Track Height)", "縦方向のズーム（トラックの高さ）", "Ctrl/Cmd+Shift+Wheel", "Ctrl+Shift+ホイール", nullptr },
        { "Timeline", "タイムライン", "Horizontal Scroll", "横スクロール", "Shift+Wheel", "Shift+ホイール", nullptr },
        { "Tabs", "タブ", "Next Tab", "次のタブ", "Ctrl+Tab", nullptr, nullptr },
        { "Tabs", "タブ", "Previous Tab", "前のタブ", "Ctrl+Shift+Tab", nullptr, nullptr },
        { "Tabs", "タブ", "Jump to Tab 1-9", "タブ1〜9へ移動", "Ctrl+1 ... 9", nullptr, nullptr },
        { "Windows", "ウィンドウ", "MIDI Editor", "MIDIエディタ", "Ctrl+M", nullptr, &KeyBindings::midiEditor },
        { "Windows", "ウィンドウ", "Drum Sequencer (drums track selected)", "ドラムシーケンサー（ドラムトラック選択時）", "Ctrl+Shift+D", nullptr, nullptr },
        { "Windows", "ウィンドウ", "Shortcut List", "ショートカット一覧", "Ctrl+/", nullptr, nullptr },
        { "Windows", "ウィンドウ", "Close Dialog", "ダイアログを閉じる", "Escape", nullptr, nullptr },
        { "Piano Roll", "ピアノロール", "Vertical Zoom (Note Height)", "縦方向のズーム（ノートの高さ）", "Ctrl/Cmd+Shift+Wheel", "Ctrl+Shift+ホイール", nullptr },
        { "Piano Roll", "ピアノロール", "Select Tool", "選択ツール", "1", nullptr, nullptr },
        { "Piano Roll", "ピアノロール", "Pencil Tool", "ペンツール", "3", nullptr, nullptr },
        { "Piano Roll", "ピアノロール", "Eraser Tool", "消しゴムツール", "4", nullptr, nullptr },
        { "Piano Roll", "ピアノロール", "Select All", "すべて選択", "Ctrl+A", nullptr, nullptr },
        { "Piano Roll", "ピアノロール", "Copy Notes", "ノートをコピー", "Ctrl+C", nullptr, nullptr },
        { "Piano Roll", "ピアノロール", "Cut Notes", "ノートを切り取り", "Ctrl+X", nullptr, nullptr },
        { "Piano Roll", "ピアノロール", "Paste Notes", "ノートを貼り付け", "Ctrl+V", nullptr, nullptr },
        { "Piano Roll", "ピアノロール", "Duplicate Notes", "ノートを複製", "Ctrl+D", nullptr, nullptr },
        { "Piano Roll", "ピアノロール", "Quantize Selected Notes", "選択ノートをクオンタイズ", "Shift+Q", nullptr, nullptr },
        { "Piano Roll", "ピアノロール", "Delete Notes", "ノートを削除", "Delete", nullptr, nullptr },
        { "Piano Roll", "ピアノロール", "Move Up 1 semitone", "半音上へ", "Up", nullptr, nullptr },
        { "Piano Roll", "ピアノロール", "Move Up 1 octave", "1オクターブ上へ", "Shift+Up", nullptr, nullptr },
        { "Piano Roll", "ピアノロール", "Move Down 1 semitone", "半音下へ", "Down", nullptr, nullptr },
        { "Piano Roll", "ピアノロール", "Move Down 1 octave", "1オクターブ下へ", "Shift+Down", nullptr, nullptr },
        { "Piano Roll", "ピアノロール", "Move Left (snap grid)", "左へ（スナップ幅）", "Left", nullptr, nullptr },
        { "Piano Roll", "ピアノロール", "Move Right (snap grid)", "右へ（スナップ幅）", "Right", nullptr, nullptr },
        { "Piano Roll", "ピアノロール", "Snap: Bar", "スナップ: 小節", "Alt+1", nullptr, nullptr },
        { "Piano Roll", "ピアノロール", "Snap: Beat (1/4)", "スナップ: 拍（1/4）", "Alt+2", nullptr, nullptr },
        { "Piano Roll", "ピアノロール", "Snap: 1/8", "スナップ: 1/8", "Alt+3", nullptr, nullptr },
        { "Piano Roll", "ピアノロール", "Snap: 1/16", "スナップ: 1/16", "Alt+4", nullptr, nullptr },
        { "Piano Roll", "ピアノロール", "Snap: 1/32", "スナップ: 1/32", "Alt+5", nullptr, nullptr },
        { "Piano Roll", "ピアノロール", "Toggle Chord Panel", "コードパネルの表示切替", "Ctrl+K", nullptr, nullptr },
    };
}

//==============================================================================
ShortcutListContent::ShortcutListContent (std::vector<Category> data)
    : categories (std::move (data))
{
}

ShortcutListContent::~ShortcutListContent() = default;

// Must add up to the distance paint moves down. A list with one category of six entries needs 32 +
// 44 + 6 * 24 = 220.
int ShortcutListContent::contentHeight (const std::vector<Category>& data)
{
    auto height = 2 * kShortcutListMargin;
    for (const auto& category : data)
        height += kCategoryHeight + kShortcutRowHeight * (int) category.entries.size();
    return height;
}

// Computes positions only, leaving the drawing to drawKeyBadge. For "Ctrl+S" at x 100, with texts
// 24 and 8 wide, the first cap starts at 100 and is 38 wide, the plus sign's area starts at 140,
// and the second cap starts at 152 and is 22 wide.
ShortcutListContent::BadgeLayout ShortcutListContent::layoutKeyBadge (const juce::String& keys, int x, int width)
{
    BadgeLayout layout;
    const auto parts = juce::StringArray::fromTokens (keys, "+", {});
    auto cx = x;
    for (int i = 0; i < parts.size(); ++i)
    {
        const auto part = parts[i].trim();
        // Blank parts produce neither a cap nor a separator, so an empty key text gives an empty
        // layout.
        if (part.isEmpty())
            continue;
        const auto textWidth = capTextWidth (part);
        layout.caps.push_back ({ part, cx, textWidth + kCapPadding });
        cx += textWidth + kCapPadding + kCapGap;
        if (i < parts.size() - 1)
        {
            // Two pixels back into the gap just added. The sign is drawn centred in 12 pixels from
            // here, which ends exactly where the next cap begins.
            layout.separators.push_back (cx - 2);
            cx += kPlusAdvance;
        }
        // Checked after a cap has been added, so the cap that passes the limit is kept and only
        // later ones are dropped. In the example above, a width of 40 would leave "Ctrl" and its
        // plus sign.
        if (cx - x > width)
            break;
    }
    return layout;
}

void ShortcutListContent::drawKeyBadge (juce::Graphics& g, const juce::String& keys, int x, int y, int width, int height)
{
    const auto layout = layoutKeyBadge (keys, x, width);
    // Three pixels stay free above and below, so a row of 24 has caps of 18. The jmax keeps very
    // low rows from giving a negative height.
    const auto capHeight = (float) juce::jmax (0, height - 6);
    for (const auto& cap : layout.caps)
    {
        const juce::Rectangle<float> box ((float) cap.x, (float) y + 3.0f, (float) cap.width, capHeight);
        g.setColour (Theme::bgSection);
        g.fillRoundedRectangle (box, 4.0f);
        g.setColour (Theme::textDim);
        g.drawRoundedRectangle (box, 4.0f, 1.0f);
        g.setColour (Theme::textBright);
        g.setFont (capFont());
        g.drawText (cap.text, box, juce::Justification::centred, true);
    }
    // The signs are drawn after all the caps, so their colour and font need to be set only once.
    g.setColour (Theme::textTertiary);
    g.setFont (Theme::fontOptions (12.0f));
    for (auto separatorX : layout.separators)
        g.drawText ("+", separatorX, y, 12, height, juce::Justification::centred, false);
}

void ShortcutListContent::paint (juce::Graphics& g)
{
    g.fillAll (Theme::bgPanel);
    const auto width = getWidth();
    // Actions take the left half and keys the right. At a width of 504 the keys start at 260 and
    // have 228 pixels, ending at 488, which leaves the same 16-pixel margin as on the left.
    const auto half = width / 2;
    auto y = kShortcutListMargin;
    for (const auto& category : categories)
    {
        g.setColour (Theme::accent);
        g.setFont (Theme::fontOptions (14.0f, juce::Font::bold));
        g.drawText (category.title, kShortcutListMargin, y, width - 2 * kShortcutListMargin, kShortcutTitleHeight, juce::Justification::centredLeft, true);
        g.setColour (Theme::textDim);
        g.drawHorizontalLine (y + kShortcutTitleHeight, (float) kShortcutListMargin, (float) (width - kShortcutListMargin));
        // Moves on by 32, past the title and its line. The remaining 12 of the category height are
        // added after its rows, so the total matches contentHeight.
        y += kCategoryHeight - kCategoryGap;

        for (const auto& entry : category.entries)
        {
            g.setColour (Theme::textPrimary);
            g.setFont (Theme::fontOptions (13.0f));
            g.drawText (entry.action, kShortcutListMargin, y, half - kShortcutListMargin, kShortcutRowHeight, juce::Justification::centredLeft, true);
            drawKeyBadge (g, entry.keys, half + 8, y, width - half - 24, kShortcutRowHeight);
            y += kShortcutRowHeight;
        }
        y += kCategoryGap;
    }
}

void ShortcutListContent::resized()
{
    const auto height = contentHeight (categories);
    // Whatever height a caller sets, the component returns to the height of its data. setSize
    // calls resized again, and the comparison ends that second call.
    if (getHeight() != height)
        setSize (getWidth(), height);
}

//==============================================================================
ShortcutListComponent::ShortcutListComponent (const KeyBindings& keyBindings) : bindings (keyBindings)
{
    // This already calls resized, before the content exists, which is why resized tests for null.
    setSize (520, 560);
    // Must come before the content is created, since the content receives its own copy of the
    // categories.
    buildData();

    content = std::make_unique<ShortcutListContent> (categories);
    // The 100 is only provisional: the content's resized replaces it at once with the height its
    // rows need.
    content->setSize (504, 100);
    // False leaves ownership with the unique_ptr; otherwise the viewport would delete the content
    // as well.
    viewport.setViewedComponent (content.get(), false);
    // Only the vertical bar may appear. Scrolling without a bar stays allowed vertically and is
    // off horizontally.
    viewport.setScrollBarsShown (true, false, true, false);
    viewport.setColour (juce::ScrollBar::backgroundColourId, Theme::bgPanel);
    viewport.setColour (juce::ScrollBar::thumbColourId, Theme::textDim);
    addAndMakeVisible (viewport);
    // Repeats the layout now that there is content, because the call made by setSize above could
    // only place the viewport.
    resized();
}

ShortcutListComponent::~ShortcutListComponent()
{
    // Detaches the content first, so the viewport no longer refers to it when the members are
    // destroyed.
    viewport.setViewedComponent (nullptr, false);
}

// Starts from an empty list, so running it again rebuilds the categories instead of appending
// duplicates.
void ShortcutListComponent::buildData()
{
    categories.clear();
    for (const auto& row : kReference)
    {
        const auto title = L10n::text (row.category, row.categoryJa);
        // A new heading starts when the title, in the language being shown, differs from the last
        // one. Empty must be tested first, as back() needs an element.
        if (categories.empty() || categories.back().title != title)
            categories.push_back ({ title, {} });
        // A binding comes first, then the translated key text, then the plain one: "Play / Pause"
        // shows the user's current key, "Stop" a translated button name and "Quit" the literal
        // "Ctrl+Q".
        const auto keys = row.binding != nullptr ? KeyBindingText::describe (bindings.*(row.binding))
                        : row.keysJa != nullptr  ? L10n::text (row.keys, row.keysJa)
                                                 : juce::String (row.keys);
        categories.back().entries.push_back ({ L10n::text (row.action, row.actionJa), keys });
    }
}

void ShortcutListComponent::paint (juce::Graphics& g)
{
    g.fillAll (Theme::bgPanel);
}

void ShortcutListComponent::resized()
{
    viewport.setBounds (getLocalBounds());
    // The width is what the viewport can show beside its scroll bar, so rows are not hidden under
    // it. The height is already the one the content insists on, so its own resized has nothing to
    // correct.
    if (content != nullptr)
        content->setSize (viewport.getMaximumVisibleWidth(), ShortcutListContent::contentHeight (categories));
}
