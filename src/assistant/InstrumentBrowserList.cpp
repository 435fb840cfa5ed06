// InstrumentBrowserComponent's list: mouse handling (select, expand, Apply, double-click, drag),
// the tooltip, the painting of its rows and the picture a drag carries.
#include "assistant/InstrumentBrowserComponent.h"

#include "app/foundation/L10n.h"
#include "app/foundation/Theme.h"
#include "main/MainComponent.h"

namespace
{
    /** How far the mouse moves while pressed before a row is dragged instead of clicked. */
    constexpr int kBrowserDragThreshold = 6;

    /** Draws `image` scaled to fill `area`, cropped to its rounded shape, with a faint outline. */
    void drawRoundedPicture (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area, float radius)
    {
        {
            // The inner block ends the clipping before the outline is drawn; with the clip still
            // set, the outer half of the line would be cut off.
            juce::Graphics::ScopedSaveState state (g);
            juce::Path shape;
            shape.addRoundedRectangle (area, radius);
            g.reduceClipRegion (shape);
            g.drawImage (image, area, juce::RectanglePlacement::fillDestination);
        }
        g.setColour (juce::Colours::white.withAlpha (0.1f));
        g.drawRoundedRectangle (area, radius, 1.0f);
    }
}

//==============================================================================
void InstrumentBrowserComponent::ListContent::mouseMove (const juce::MouseEvent& e)
{
    // A new row goes through setHoverRow, which repaints the whole list. Within the same row only
    // the Apply button can change its look, so just its area is repainted, one pixel wider on each
    // side.
    const auto row = owner.rowAtY (e.y);
    if (row != owner.hoverRow)
        owner.setHoverRow (row);
    else
        repaint (owner.applyButtonBoundsForRow (row).expanded (1));   // Apply lights up under the mouse
}

void InstrumentBrowserComponent::ListContent::mouseExit (const juce::MouseEvent&)
{
    // Clearing the hover removes the highlight and the Apply button. The field is set directly, so
    // the repaint is asked for here.
    owner.hoverRow = -1;
    repaint();
}

// Starts a press that mouseDrag and mouseUp go on with through pressedRow. Items are selected and
// headers toggled at once, on the press; a press below the last row does nothing.
void InstrumentBrowserComponent::ListContent::mouseDown (const juce::MouseEvent& e)
{
    pressedRow = owner.rowAtY (e.y);
    dragStarted = false;
    if (pressedRow < 0)
        return;

    // A copy, since rebuildVisibleRows clears the vector this row comes from.
    const auto row = owner.rows[(size_t) pressedRow];
    if (row.kind == VisRow::itemRow)
    {
        // The selection is kept as category and item rather than as a row index, so it stays on
        // the same item when a search or a toggled header moves the rows.
        owner.selectedCategory = row.category;
        owner.selectedItem = row.item;
        repaint();
    }
    else if (row.kind == VisRow::headerRow)
    {
        auto& category = owner.categories[(size_t) row.category];
        category.expanded = ! category.expanded;
        owner.rebuildVisibleRows();
        // The rows have just been laid out anew. Without a pressed row, mouseDrag and mouseUp
        // ignore the rest of this click.
        pressedRow = -1;
    }
}

void InstrumentBrowserComponent::ListContent::mouseDrag (const juce::MouseEvent& e)
{
    // A movement of 5 pixels is still a click and 6 starts a drag. dragStarted keeps later moves
    // of the same press from starting another.
    if (dragStarted || pressedRow < 0 || e.getDistanceFromDragStart() < kBrowserDragThreshold)
        return;

    const auto* item = owner.itemForRow (pressedRow);
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);
    // Banner rows have no item, and without a container above this component no drag can run.
    // dragStarted stays false in both cases.
    if (item == nullptr || container == nullptr)
        return;

    // The drop target reads the instrument from the main component when the drag lands.
    dragStarted = true;
    // The drag description is only a fixed string, so the instrument has to be stored here before
    // the drag begins.
    owner.mainComponent.getPendingDragInstrument() = item->instrument;
    // The last argument lets the drag go on over other JUCE windows of the application.
    container->startDragging ("instrument-drag", this, juce::ScaledImage (dragImageForItem (*item), 1.0), true);
    // Pressed just before a rebuild dimmed the window, the drag must still reach the arrangement
    // beneath the dimming layer.
    if (auto& overlay = owner.mainComponent.getLoadingOverlay(); overlay.isShowing())
        overlay.setInterceptsMouseClicks (false, false);
}

// Ends a press. A press that became a drag applies nothing here, and neither does one made while
// no track is selected, when paintItem shows no button either.
void InstrumentBrowserComponent::ListContent::mouseUp (const juce::MouseEvent& e)
{
    // Apply acts only when the press and the release are both on the same row's button.
    if (! dragStarted && pressedRow >= 0 && owner.mainComponent.getSelectedTrackIndex() >= 0
        && owner.applyButtonBoundsForRow (pressedRow).contains (e.getPosition()) && owner.rowAtY (e.y) == pressedRow)
        owner.applyRowToSelectedTrack (pressedRow);

    // Reset after each release, whether or not anything was applied, so a later event cannot act
    // on an old row.
    pressedRow = -1;
    dragStarted = false;
}

void InstrumentBrowserComponent::ListContent::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto row = owner.rowAtY (e.y);
    // The whole item row counts, not just its button. Headers are left out because mouseDown has
    // already toggled them.
    if (owner.itemForRow (row) != nullptr)
        owner.applyRowToSelectedTrack (row);
}

juce::String InstrumentBrowserComponent::ListContent::getTooltip()
{
    // The row is worked out from the current mouse position instead of hoverRow; headers, banners
    // and the gap at the end have no tooltip.
    if (owner.itemForRow (owner.rowAtY (getMouseXYRelative().y)) == nullptr)
        return {};
    if (owner.mainComponent.getSelectedTrackIndex() < 0)
        return L10n::text ("Select a track, then click Apply to change its instrument. Drag onto the timeline to assign.",
                           "トラックを選択してから「適用」でその音源に変更。タイムラインへドラッグでも割り当てできます");
    return L10n::text ("Apply: set this instrument on the selected track (double-click or drag also works)",
                       "「適用」: 選択中トラックの音源をこれに変更（ダブルクリック / ドラッグでも可）");
}

//==============================================================================
void InstrumentBrowserComponent::ListContent::paint (juce::Graphics& g)
{
    // Rows outside the clip area are skipped, so a scroll or a button repaint draws only the rows
    // it touches out of a catalogue with well over a hundred items.
    const auto clip = g.getClipBounds();
    for (int i = 0; i < (int) owner.rows.size(); ++i)
    {
        const auto& row = owner.rows[(size_t) i];
        if (! clip.intersects (juce::Rectangle<int> (0, row.y, getWidth(), row.height)))
            continue;

        switch (row.kind)
        {
            case VisRow::headerRow: paintHeader (g, row, i == owner.hoverRow); break;
            case VisRow::bannerRow: paintBanner (g, row); break;
            default:             paintItem (g, i, row); break;
        }
    }
}

void InstrumentBrowserComponent::ListContent::paintHeader (juce::Graphics& g, const VisRow& row, bool hovered)
{
    const auto width = getWidth();
    const auto& category = owner.categories[(size_t) row.category];
    if (hovered)
    {
        g.setColour (juce::Colours::white.withAlpha (0.04f));
        g.fillRect (0, row.y, width, row.height);
    }

    // Repeats the test in rebuildVisibleRows, trimmed search text included, so that the arrow
    // agrees with the rows below it. The two have to change together. It points right when
    // collapsed and down when the items are shown.
    const bool collapsed = ! category.expanded && owner.searchBox.getText().trim().isEmpty();
    const auto x = 7.0f, y = (float) row.y + 10.0f;
    juce::Path arrow;
    if (collapsed)
        arrow.addTriangle (x, y, x, y + 10.0f, x + 8.0f, y + 5.0f);
    else
        arrow.addTriangle (x, y + 1.0f, x + 8.0f, y + 1.0f, x + 4.0f, y + 9.0f);
    g.setColour (Theme::textSecondary);
    g.fillPath (arrow);

    g.setColour (Theme::textPrimary);
    g.setFont (Theme::fontOptions (13.5f, 1));
    g.drawFittedText (category.name, 24, row.y, width - 26, row.height, juce::Justification::centredLeft, 1);

    g.setColour (juce::Colours::white.withAlpha (0.05f));
    // A divider on the row's own last pixel line, so it needs no extra height in the layout.
    g.fillRect (0, row.y + row.height - 1, width, 1);
}

void InstrumentBrowserComponent::ListContent::paintBanner (juce::Graphics& g, const VisRow& row)
{
    // The margin of 4 pixels above and below leaves 80 of the banner's 88 pixels for the picture.
    const juce::Rectangle<float> area (10.0f, (float) row.y + 4.0f, (float) getWidth() - 20.0f, (float) row.height - 8.0f);
    // The dark ground shows through wherever the picture is transparent.
    g.setColour (juce::Colour (0xff101014));
    g.fillRoundedRectangle (area, 5.0f);
    drawRoundedPicture (g, owner.categories[(size_t) row.category].icon, area, 5.0f);
}

void InstrumentBrowserComponent::ListContent::paintItem (juce::Graphics& g, int rowIndex, const VisRow& row)
{
    const auto width = getWidth();
    const auto& item = owner.categories[(size_t) row.category].items[(size_t) row.item];
    // Selection compares category and item, while hover compares the row index. When both hold,
    // the selection background is the one drawn.
    const bool selected = row.category == owner.selectedCategory && row.item == owner.selectedItem;
    const bool hovered = rowIndex == owner.hoverRow;

    if (selected)
    {
        g.setColour (juce::Colour (0xff282830));
        g.fillRect (0, row.y, width, row.height);
    }
    else if (hovered)
    {
        g.setColour (juce::Colours::white.withAlpha (0.035f));
        g.fillRect (0, row.y, width, row.height);
    }

    auto textLeft = 24;
    if (item.thumb.isValid())
    {
        drawRoundedPicture (g, item.thumb, { 24.0f, (float) row.y + 4.0f, 72.0f, (float) row.height - 8.0f }, 3.0f);
        // The picture runs from x = 24 to 96 and the name area starts 8 pixels further on. In a 52
        // pixel row the picture is 44 high.
        textLeft = 104;
    }
    auto textArea = juce::Rectangle<int> (textLeft, row.y, juce::jmax (0, width - textLeft), row.height);
    // Needs a selected track, the same condition mouseUp sets before it applies a row.
    const bool showsApply = hovered && owner.mainComponent.getSelectedTrackIndex() >= 0;

    if (item.tag != "GM")
    {
        // The slot is taken off even when the badge is not drawn, so the name keeps its width and
        // does not shift as the mouse enters the row.
        const auto badgeSlot = textArea.removeFromRight (40);
        // Apply covers the badge's place; an edge of the badge beside it would look broken.
        if (! showsApply)
        {
            const auto badge = badgeSlot.withSizeKeepingCentre (36, 14).toFloat();
            g.setColour (juce::Colour (0xff1e4a7a));
            g.fillRoundedRectangle (badge, 2.5f);
            g.setColour (juce::Colour (0xff6aadee));
            g.setFont (Theme::fontOptions (10.5f, 1));
            g.drawText (item.tag, badge, juce::Justification::centred, false);
        }
        textArea.removeFromRight (4);
    }

    g.setColour (selected ? juce::Colours::white : juce::Colour (0xffd4d4da));
    g.setFont (Theme::fontOptions (13.0f, 0));
    g.drawFittedText (item.name, textArea.getX() + 2, row.y, juce::jmax (0, textArea.getWidth() - 4), row.height,
                      juce::Justification::centredLeft, 1);

    if (showsApply)
    {
        // Drawn after the name and over it, since a GM row reserves no space for the button and a
        // long name can reach beneath it.
        const auto button = owner.applyButtonBoundsForRow (rowIndex);
        // Asked for at paint time; the repaint in mouseMove is what makes the brightness follow
        // the mouse within a row.
        const bool inside = isMouseOver() && button.contains (getMouseXYRelative());
        g.setColour (Theme::accent.withAlpha (inside ? 1.0f : 0.82f));
        g.fillRoundedRectangle (button.toFloat(), 3.0f);
        g.setColour (juce::Colours::black.withAlpha (0.88f));
        g.setFont (Theme::fontOptions (11.0f, 1));
        g.drawText (L10n::text ("Apply", "適用"), button, juce::Justification::centred, false);
    }
}

//==============================================================================
juce::Image InstrumentBrowserComponent::dragImageForItem (const Item& item)
{
    // The last argument clears the image to transparent, so the corners outside the rounded label
    // stay see-through.
    juce::Image image (juce::Image::ARGB, 190, 34, true);
    juce::Graphics g (image);
    // Inset by half a pixel so that the 1 pixel outline, centred on this edge, covers whole pixels
    // and stays inside the 190 by 34 image.
    const juce::Rectangle<float> label (0.5f, 0.5f, 189.0f, 33.0f);
    g.setColour (juce::Colour (0xee23232a));
    g.fillRoundedRectangle (label, 6.0f);
    g.setColour (Theme::accentLight.withAlpha (0.6f));
    g.drawRoundedRectangle (label, 6.0f, 1.0f);
    g.setColour (juce::Colours::white);
    g.setFont (Theme::fontOptions (13.0f, 0));
    // The text area is 170 wide, which leaves 10 pixels free at each end; a longer name is
    // squeezed or shortened to fit one line.
    g.drawFittedText (item.name, 10, 0, 170, 34, juce::Justification::centredLeft, 1);
    return image;
}
