#include "settings/ShortcutListComponent.h"

#include "app/foundation/Theme.h"

namespace
{
    constexpr int kMargin = 16;
    constexpr int kCategoryHeight = 44, kTitleHeight = 28, kRowHeight = 24, kCategoryGap = 12;
    constexpr int kCapPadding = 14, kCapGap = 4, kPlusAdvance = 10;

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

    const struct
    {
        const char* category;
        const char* action;
        const char* keys;
    } kReference[] = {
        { "Transport", "Play / Pause", "Space" },
        { "Transport", "Stop", "Stop button" },
        { "Transport", "Record", "R" },
        { "Transport", "Loop On/Off", "L" },
        { "Transport", "Loop In (start) point", "[" },
        { "Transport", "Loop Out (end) point", "]" },
        { "File", "New Project", "Ctrl+N" },
        { "File", "Open Project", "Ctrl+O" },
        { "File", "Save", "Ctrl+S" },
        { "File", "Save As", "Ctrl+Shift+S" },
        { "File", "MIDI Import", "Ctrl+I" },
        { "File", "Quick Audio Export", "Ctrl+E" },
        { "Edit", "Undo", "Ctrl+Z" },
        { "Edit", "Redo", "Ctrl+Y" },
        { "Edit", "Redo (alternate)", "Ctrl+Shift+Z" },
        { "Edit", "Quantize Selected Clip", "Ctrl+Q" },
        { "Edit", "New Track", "Ctrl+T" },
        { "Timeline", "Copy Clip", "Ctrl+C" },
        { "Timeline", "Paste Clip", "Ctrl+V" },
        { "Timeline", "Delete Clip", "Delete" },
        { "Timeline", "Horizontal Zoom", "Alt+Wheel" },
        { "Timeline", "Vertical Zoom (Track Height)", "Ctrl/Cmd+Shift+Wheel" },
        { "Timeline", "Horizontal Scroll", "Shift+Wheel" },
        { "Tabs", "Next Tab", "Ctrl+Tab" },
        { "Tabs", "Previous Tab", "Ctrl+Shift+Tab" },
        { "Tabs", "Jump to Tab 1-9 (piano roll: Ctrl+4-9)", "Ctrl+1 ... 9" },
        { "Windows", "MIDI Editor", "Ctrl+M" },
        { "Windows", "Drum Sequencer (drums track selected)", "Ctrl+D" },
        { "Windows", "Shortcut List", "Ctrl+/" },
        { "Windows", "Close Dialog", "Escape" },
        { "Piano Roll", "Vertical Zoom (Note Height)", "Ctrl/Cmd+Shift+Wheel" },
        { "Piano Roll", "Select Tool", "1" },
        { "Piano Roll", "Pencil Tool", "2" },
        { "Piano Roll", "Eraser Tool", "3" },
        { "Piano Roll", "Select All", "Ctrl+A" },
        { "Piano Roll", "Copy Notes", "Ctrl+C" },
        { "Piano Roll", "Cut Notes", "Ctrl+X" },
        { "Piano Roll", "Paste Notes", "Ctrl+V" },
        { "Piano Roll", "Duplicate Notes", "Ctrl+D" },
        { "Piano Roll", "Delete Notes", "Delete" },
        { "Piano Roll", "Move Up 1 semitone", "Up" },
        { "Piano Roll", "Move Up 1 octave", "Shift+Up" },
        { "Piano Roll", "Move Down 1 semitone", "Down" },
        { "Piano Roll", "Move Down 1 octave", "Shift+Down" },
        { "Piano Roll", "Move Left (snap grid)", "Left" },
        { "Piano Roll", "Move Right (snap grid)", "Right" },
        { "Piano Roll", "Snap: Bar", "Ctrl+1" },
        { "Piano Roll", "Snap: Beat (1/4)", "Ctrl+2" },
        { "Piano Roll", "Snap: 1/8", "Ctrl+3" },
        { "Piano Roll", "Snap: 1/16", "4" },
        { "Piano Roll", "Snap: 1/32", "5" },
        { "Piano Roll", "Toggle Chord Panel", "Ctrl+K" },
    };
}

//==============================================================================
ShortcutListContent::ShortcutListContent (std::vector<Category> data)
    : categories (std::move (data))
{
}

ShortcutListContent::~ShortcutListContent() = default;

int ShortcutListContent::contentHeight (const std::vector<Category>& data)
{
    auto height = 2 * kMargin;
    for (const auto& category : data)
        height += kCategoryHeight + kRowHeight * (int) category.entries.size();
    return height;
}

ShortcutListContent::BadgeLayout ShortcutListContent::layoutKeyBadge (const juce::String& keys, int x, int width)
{
    BadgeLayout layout;
    const auto parts = juce::StringArray::fromTokens (keys, "+", {});
    auto cx = x;
    for (int i = 0; i < parts.size(); ++i)
    {
        const auto part = parts[i].trim();
        if (part.isEmpty())
            continue;
        const auto textWidth = capTextWidth (part);
        layout.caps.push_back ({ part, cx, textWidth + kCapPadding });
        cx += textWidth + kCapPadding + kCapGap;
        if (i < parts.size() - 1)
        {
            layout.separators.push_back (cx - 2);
            cx += kPlusAdvance;
        }
        if (cx - x > width)
            break;
    }
    return layout;
}

void ShortcutListContent::drawKeyBadge (juce::Graphics& g, const juce::String& keys, int x, int y, int width, int height)
{
    const auto layout = layoutKeyBadge (keys, x, width);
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
    g.setColour (Theme::textTertiary);
    g.setFont (Theme::fontOptions (12.0f));
    for (auto separatorX : layout.separators)
        g.drawText ("+", separatorX, y, 12, height, juce::Justification::centred, false);
}

void ShortcutListContent::paint (juce::Graphics& g)
{
    g.fillAll (Theme::bgPanel);
    const auto width = getWidth();
    const auto half = width / 2;
    auto y = kMargin;
    for (const auto& category : categories)
    {
        g.setColour (Theme::accent);
        g.setFont (Theme::fontOptions (14.0f, juce::Font::bold));
        g.drawText (category.title, kMargin, y, width - 2 * kMargin, kTitleHeight, juce::Justification::centredLeft, true);
        g.setColour (Theme::textDim);
        g.drawHorizontalLine (y + kTitleHeight, (float) kMargin, (float) (width - kMargin));
        y += kCategoryHeight - kCategoryGap;

        for (const auto& entry : category.entries)
        {
            g.setColour (Theme::textPrimary);
            g.setFont (Theme::fontOptions (13.0f));
            g.drawText (entry.action, kMargin, y, half - kMargin, kRowHeight, juce::Justification::centredLeft, true);
            drawKeyBadge (g, entry.keys, half + 8, y, width - half - 24, kRowHeight);
            y += kRowHeight;
        }
        y += kCategoryGap;
    }
}

void ShortcutListContent::resized()
{
    const auto height = contentHeight (categories);
    if (getHeight() != height)
        setSize (getWidth(), height);
}

//==============================================================================
ShortcutListComponent::ShortcutListComponent()
{
    setSize (520, 560);
    buildData();

    content = std::make_unique<ShortcutListContent> (categories);
    content->setSize (504, 100);
    viewport.setViewedComponent (content.get(), false);
    viewport.setScrollBarsShown (true, false, true, false);
    viewport.setColour (juce::ScrollBar::backgroundColourId, Theme::bgPanel);
    viewport.setColour (juce::ScrollBar::thumbColourId, Theme::textDim);
    addAndMakeVisible (viewport);
    resized();
}

ShortcutListComponent::~ShortcutListComponent()
{
    viewport.setViewedComponent (nullptr, false);
}

void ShortcutListComponent::buildData()
{
    categories.clear();
    for (const auto& row : kReference)
    {
        if (categories.empty() || categories.back().title != row.category)
            categories.push_back ({ row.category, {} });
        categories.back().entries.push_back ({ row.action, row.keys });
    }
}

void ShortcutListComponent::paint (juce::Graphics& g)
{
    g.fillAll (Theme::bgPanel);
}

void ShortcutListComponent::resized()
{
    viewport.setBounds (getLocalBounds());
    if (content != nullptr)
        content->setSize (viewport.getMaximumVisibleWidth(), ShortcutListContent::contentHeight (categories));
}
