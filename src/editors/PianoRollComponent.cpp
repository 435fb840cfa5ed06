/*
 * Lays out the piano roll and keeps its parts in step: tool strip, control row, ruler, keyboard,
 * grid, velocity lane and scroll bars. The scroll offsets are held here, so code that changes them
 * calls pushOffsets to pass them on and syncScrollBars to bring the bars into line. refresh
 * compares the selection with the one last shown and moves the view when it differs. The Grid box
 * and the grid's snap length update each other, and silent selection keeps that from going round
 * in circles.
 */
#include "editors/PianoRollComponent.h"

#include "app/foundation/L10n.h"
#include "app/foundation/Theme.h"
#include "audio/TransportState.h"
#include "editors/TimelineGeometry.h"
#include "main/QuantizeDialog.h"

namespace
{
    // The control row takes the next 28 pixels; paint fills them with literal numbers and rules a
    // line at y 55, their last pixel, so a new height here has to be carried over there and to
    // layoutControlRow.
    constexpr int kToolStripHeight = 28;
    /** The Grid box's item of one bar (four quarters). */
    constexpr int kBarGridItem = 5;
    constexpr int kContentTop = PianoRollComponent::kRulerTop + PianoRollComponent::kRulerHeight;
    constexpr int kKeyboardWidth = 40;
    constexpr int kRollScrollBarThickness = 7;
    constexpr int kLaneHeight = 46;
    /** Space under the grid: the lane, the scroll bar. */
    constexpr int kBelowGrid = kLaneHeight + kRollScrollBarThickness;

    // The border is removed because overhang counts the text and 2 spare pixels, and nothing for a
    // border.
    void styleRollLabel (juce::Label& label, const juce::String& text)
    {
        label.setText (text, juce::dontSendNotification);
        label.setFont (Theme::fontOptions (13.0f));
        label.setColour (juce::Label::textColourId, Theme::textSecondary);
        label.setInterceptsMouseClicks (false, false);
        label.setBorderSize ({});
    }

    /** How much wider than `width` the label's text is (the Japanese "Grid" needs more than 32 pixels). */
    int overhang (const juce::Label& label, int width)
    {
        // A text 37.4 pixels wide in a space of 32 gives 38 + 2 - 32 = 8. A text that fits gives
        // 0.
        return juce::jmax (0, (int) std::ceil (label.getFont().getStringWidthFloat (label.getText())) + 2 - width);
    }
}

// The velocity lane is handed the grid, so the order of the two members matters; C++ follows their
// declaration in the class, not this list.
PianoRollComponent::PianoRollComponent (EditContext& editContext, WindowRequests& windowRequests)
    : context (editContext), windows (windowRequests), grid (editContext), velocityLane (editContext, grid)
{
    toolStrip.onToolChanged = [this] (NoteEditTool tool) { grid.setTool (tool); };
    for (auto* child : std::initializer_list<juce::Component*> { &toolStrip, &keyboard, &grid, &velocityLane })
        addAndMakeVisible (child);
    // Has to come before applyGridSelection below, which reads the choice made in the Grid box.
    buildControls();

    for (auto* bar : { &horizontalBar, &verticalBar })
    {
        bar->setColour (juce::ScrollBar::backgroundColourId, juce::Colours::transparentBlack);
        bar->setColour (juce::ScrollBar::thumbColourId, Theme::textFaint.withAlpha (0.72f));
        bar->setLookAndFeel (&Theme::thinScrollBarLookAndFeel());
        bar->addListener (this);
        addAndMakeVisible (bar);
    }

    // Row 67 counted down from pitch 127 is pitch 60, middle C. The view starts with it 180 pixels
    // below the top of the grid: rows of 14 pixels give 938 - 180 = 758.
    scrollY = juce::jmax (0, 67 * g_pianoNoteHeight - 180);
    scrollX = 0;
    // The Grid box got its first choice silently, so its onChange has not run and the grid is
    // given its snap length here.
    applyGridSelection();
    pushOffsets();
}

PianoRollComponent::~PianoRollComponent()
{
    endRulerDrag();
    // The shared look-and-feel outlives every piano roll; the bars must not point at it once gone.
    for (auto* bar : { &horizontalBar, &verticalBar })
    {
        bar->removeListener (this);
        bar->setLookAndFeel (nullptr);
    }
}

// First values are set without notification, so no callback runs while the controls are being
// built. What another part needs at the start must be passed on separately.
void PianoRollComponent::buildControls()
{
    trackCombo.setColour (juce::ComboBox::backgroundColourId, Theme::field);
    trackCombo.setColour (juce::ComboBox::textColourId, Theme::textPrimary);
    trackCombo.setColour (juce::ComboBox::outlineColourId, Theme::outline);
    trackCombo.onChange = [this] { trackChosen(); };
    addAndMakeVisible (trackCombo);

    verticalButton.setButtonText (L10n::text ("Vertical", "縦表示"));
    verticalButton.setTooltip (L10n::text ("Open the selected clip in the vertical piano roll", "縦型ピアノロールで開く"));
    verticalButton.setColour (juce::TextButton::buttonColourId, Theme::bgSection);
    verticalButton.setColour (juce::TextButton::textColourOffId, Theme::textPrimary);
    verticalButton.onClick = [this] { windows.showResponsivePianoRollWindow(); };
    addAndMakeVisible (verticalButton);

    ghostButton.setButtonText (L10n::text ("Ghost", "ゴースト"));
    ghostButton.setTooltip (L10n::text ("Show other tracks as dimmed, read-only ghost notes",
                                        "他のトラックを薄いゴーストノートとして表示(編集不可)"));
    ghostButton.setClickingTogglesState (true);
    // Set silently, so showGhostNotes is not written here; button and grid agree at the start as
    // long as that flag also begins as true.
    ghostButton.setToggleState (true, juce::dontSendNotification);
    ghostButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff1b1c20));
    ghostButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff2c3a4a));
    ghostButton.setColour (juce::TextButton::textColourOffId, Theme::textSecondary);
    ghostButton.setColour (juce::TextButton::textColourOnId, Theme::textBright);
    // JUCE flips the toggle before it calls this, so the state read here is already the new one.
    ghostButton.onClick = [this]
    {
        grid.showGhostNotes = ghostButton.getToggleState();
        grid.repaint();
        velocityLane.repaint();
    };
    addAndMakeVisible (ghostButton);

    styleRollLabel (gridLabel, L10n::text ("Grid", "グリッド"));
    addAndMakeVisible (gridLabel);

    // The ids 1 to 4 are the quantize box's grids; the bar, which Alt+1 chooses, comes first.
    gridCombo.addItem (L10n::text ("1 bar", "1小節"), kBarGridItem);
    gridCombo.addItemList ({ "1/4", "1/8", "1/16", "1/32" }, 1);
    // The list above is numbered from 1, which makes 3 the 1/16 grid.
    gridCombo.setSelectedId (3, juce::dontSendNotification);
    gridCombo.setTooltip (L10n::text ("Quantize grid", "クオンタイズグリッド"));
    gridCombo.setColour (juce::ComboBox::backgroundColourId, Theme::field);
    gridCombo.setColour (juce::ComboBox::textColourId, Theme::textPrimary);
    gridCombo.setColour (juce::ComboBox::outlineColourId, Theme::outline);
    gridCombo.onChange = [this] { applyGridSelection(); };
    // The way back: a snap length changed in the grid itself is shown in the box.
    grid.onSnapChanged = [this] { showGridInBox(); };
    addAndMakeVisible (gridCombo);

    styleRollLabel (amountLabel, L10n::text ("Amount", "適用量"));
    addAndMakeVisible (amountLabel);

    amountSlider.setRange (0.0, 100.0, 1.0);
    amountSlider.setValue (100.0, juce::dontSendNotification);
    amountSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    amountSlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 52, 18);
    amountSlider.setTextValueSuffix ("%");
    amountSlider.setTooltip (L10n::text ("Quantize amount (%)", "クオンタイズ適用量 (%)"));
    amountSlider.setColour (juce::Slider::backgroundColourId, Theme::field);
    amountSlider.setColour (juce::Slider::trackColourId, Theme::textDim.withAlpha (0.55f));
    amountSlider.setColour (juce::Slider::thumbColourId, Theme::textSecondary);
    amountSlider.setColour (juce::Slider::textBoxTextColourId, Theme::textPrimary);
    amountSlider.setColour (juce::Slider::textBoxBackgroundColourId, Theme::field);
    amountSlider.setColour (juce::Slider::textBoxOutlineColourId, Theme::outline);
    // The grid keeps whole percents from 0 to 100; the slider moves in steps of 1, so the cast
    // loses nothing.
    amountSlider.onValueChange = [this] { grid.quantizeAmount = juce::jlimit (0, 100, (int) amountSlider.getValue()); };
    addAndMakeVisible (amountSlider);

    quantizeButton.setButtonText (L10n::text ("Quantize...", "クオンタイズ..."));
    quantizeButton.setTooltip (L10n::text ("Open quantize settings", "クオンタイズ設定を開く"));
    quantizeButton.setColour (juce::TextButton::buttonColourId, Theme::field);
    quantizeButton.setColour (juce::TextButton::textColourOffId, Theme::textSecondary);
    quantizeButton.onClick = [this] { showQuantizeDialog(); };
    addAndMakeVisible (quantizeButton);
}

// Stores the resolution the snap length was worked out for, so that refresh can tell when it no
// longer fits. One bar is 1920 ticks at 480 per quarter but 3840 at 960.
void PianoRollComponent::applyGridSelection()
{
    snapPpq = context.getProject().ppq;
    grid.snapTicks = gridTicksOfItem (gridCombo.getSelectedId());
}

// The bar is four quarters in any metre and is handled here; the remaining ids go to the quantize
// dialog's own table, so box and dialog agree on them. The floor of 1 keeps the bar from being
// zero ticks long.
int PianoRollComponent::gridTicksOfItem (int itemId) const
{
    const auto quarter = juce::jmax (1, context.getProject().ppq);
    return itemId == kBarGridItem ? 4 * quarter : QuantizeDialog::gridTicksForItem (itemId, quarter);
}

// Looks for the item whose length in ticks equals the grid's snap, and the first match wins. When
// none matches, the box keeps its old choice. Selecting silently keeps applyGridSelection from
// running again in answer to the grid's own change.
void PianoRollComponent::showGridInBox()
{
    for (int i = 0; i < gridCombo.getNumItems(); ++i)
        if (const auto id = gridCombo.getItemId (i); gridTicksOfItem (id) == grid.snapTicks)
        {
            gridCombo.setSelectedId (id, juce::dontSendNotification);
            return;
        }
}

//==============================================================================
void PianoRollComponent::resized()
{
    const auto width = getWidth(), height = getHeight();
    toolStrip.setBounds (0, 0, width, kToolStripHeight);
    layoutControlRow (width);

    // Sizes are held at zero or above, so a very small window gives empty parts and not negative
    // ones.
    const auto contentHeight = juce::jmax (0, height - kContentTop - kBelowGrid);
    // Of a width of 800, the keyboard takes 40 and the scroll bar 7, which leaves 753 for the grid
    // and for the velocity lane under it.
    const auto gridWidth = juce::jmax (0, width - kKeyboardWidth - kRollScrollBarThickness);
    keyboard.setBounds (0, kContentTop, kKeyboardWidth, contentHeight);
    // Same top and height as the keyboard, so that one scrollY lines up the rows of both.
    grid.setBounds (kKeyboardWidth, kContentTop, gridWidth, contentHeight);
    verticalBar.setBounds (juce::jmax (0, width - kRollScrollBarThickness), kContentTop, kRollScrollBarThickness, contentHeight);
    velocityLane.setBounds (kKeyboardWidth, juce::jmax (0, height - kBelowGrid), gridWidth, kLaneHeight);
    horizontalBar.setBounds (0, juce::jmax (0, height - kRollScrollBarThickness), juce::jmax (0, width - kRollScrollBarThickness), kRollScrollBarThickness);
    // Catches up on a refresh that came before the grid had a height. The flag is cleared first so
    // this happens once, and it has to stay below grid.setBounds, which provides the height.
    if (centreNotesWhenSized && contentHeight > 0)
    {
        centreNotesWhenSized = false;
        scrollY = getSuggestedScrollYForSelectedClip();
        pushOffsets();
    }
    // Comes last, when both the sizes and a possibly new scrollY are settled.
    syncScrollBars();
}

// Joins both ids, as in "t1/c3", so refresh notices another song or clip even where the indices
// are unchanged. A track without a valid clip gives "t1/", and no valid track gives an empty
// string.
juce::String PianoRollComponent::selectedClipId() const
{
    const auto& tracks = context.getProject().tracks;
    const auto track = context.getSelectedTrackIndex(), clip = context.getSelectedClipIndex();
    if (! juce::isPositiveAndBelow (track, (int) tracks.size()))
        return {};
    const auto& clips = tracks[(size_t) track].clips;
    return tracks[(size_t) track].id + "/" + (juce::isPositiveAndBelow (clip, (int) clips.size()) ? clips[(size_t) clip].id : juce::String());
}

// The right group is placed first and the left one gets what remains. From 620 usable pixels, a
// width of 636, the wide sizes and the two labels are used; below that the labels are hidden and
// the controls shrink.
void PianoRollComponent::layoutControlRow (int width)
{
    // 20 pixels high at y 32 leaves 4 above and below within the control row, which spans 28 to
    // 56.
    constexpr int y = 32, h = 20;
    const auto avail = juce::jmax (0, width - 16);
    const auto wide = avail >= 620;

    // The right group, filled from its right edge leftwards; each part takes at most what is left.
    // Wide, it needs 406 pixels (more when the "Grid" label's text is wider than 32): the label
    // then fits beside everything else.
    const auto gridLabelExtra = overhang (gridLabel, 32);
    // The wide parts add up as 116 + 6 + 120 + 4 + 52 + 8 + 64 + 4 + 32 = 406, so a change to one
    // of the widths below changes this number too.
    const auto group = juce::jmin (wide ? 406 + gridLabelExtra : 312, avail);
    auto right = 8 + avail;
    auto rest = group;
    // Cuts the next piece off the right end, so the order of the calls is the order on screen from
    // right to left. Once the group is used up the pieces are zero wide and do not run into the
    // left group. A call whose result is dropped makes a gap.
    auto take = [&] (int wanted)
    {
        const auto w = juce::jmin (wanted, rest);
        right -= w;
        rest -= w;
        return juce::Rectangle<int> (right, y, w, h);
    };
    quantizeButton.setBounds (take (wide ? 116 : 104));
    take (6);
    // The value box narrows with the row, so the slider keeps a track of at least 60 pixels.
    amountSlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, wide ? 52 : 40, 18);
    amountSlider.setBounds (take (wide ? 120 : 100));
    take (4);
    const auto showAmountLabel = wide && rest >= 56;
    amountLabel.setVisible (showAmountLabel);
    amountLabel.setBounds (showAmountLabel ? take (52) : juce::Rectangle<int>());
    if (showAmountLabel)
        take (8);
    gridCombo.setBounds (take (wide ? 64 : 58));
    const auto showGridLabel = wide && rest >= 34 + gridLabelExtra;
    gridLabel.setVisible (showGridLabel);
    if (showGridLabel)
    {
        take (4);
        gridLabel.setBounds (take (32 + gridLabelExtra));
    }
    else
    {
        gridLabel.setBounds ({});
    }

    // The left group: track chooser, "Vertical" when there is room, then "Ghost" when 84 pixels remain.
    const auto left = avail - group - juce::jmin (8, avail - group);
    const auto verticalWidth = wide ? 92 : 78;
    auto x = 8;
    auto remaining = left;
    const auto showVertical = left >= verticalWidth + 96;
    // With a width of 800 and no label overhang, left is 784 - 406 - 8 = 370. The chooser gets its
    // maximum of 170, "Vertical" 92 after a gap of 8, and the 100 that remain are enough for
    // "Ghost". Without "Vertical" the chooser takes all of left, so "Ghost" is hidden as well.
    const auto chooserWidth = showVertical ? juce::jlimit (100, 170, left - (wide ? 100 : 86)) : left;
    trackCombo.setBounds (x, y, chooserWidth, h);
    x += chooserWidth;
    remaining -= chooserWidth;
    verticalButton.setVisible (showVertical);
    if (showVertical)
    {
        x += 8;
        remaining -= 8;
        const auto w = juce::jmin (verticalWidth, remaining);
        verticalButton.setBounds (x, y, w, h);
        x += w;
        remaining -= w;
    }
    else
    {
        verticalButton.setBounds ({});
    }
    const auto showGhost = remaining >= 84;
    ghostButton.setVisible (showGhost);
    ghostButton.setBounds (showGhost ? juce::Rectangle<int> (x + 8, y, 72, h) : juce::Rectangle<int>());
}

//==============================================================================
int PianoRollComponent::rulerLeft() const
{
    // Before the first layout the grid still sits at x 0; the constant is the place resized will
    // give it.
    return grid.getX() > 0 ? grid.getX() : kKeyboardWidth;
}

// Falls back on this component's own width, less 12 pixels at the right, while the grid has none.
int PianoRollComponent::rulerWidth() const
{
    return grid.getWidth() > 0 ? grid.getWidth() : juce::jmax (0, getWidth() - rulerLeft() - 12);
}

// JUCE draws the children after this, so what is painted here shows just where no child covers it.
void PianoRollComponent::paint (juce::Graphics& g)
{
    const auto width = getWidth(), height = getHeight();
    g.fillAll (Theme::bgEditor);
    g.setColour (Theme::bgSection);
    g.fillRect (0, kToolStripHeight, width, 28);
    g.setColour (Theme::textFaint.withAlpha (0.1f));
    g.fillRect (0, 55, width, 1);

    paintRuler (g);

    // The "VEL" box left of the velocity lane.
    g.setColour (Theme::bgDarker);
    g.fillRect (0, height - kBelowGrid, kKeyboardWidth, kLaneHeight);
    g.setColour (Theme::textFaint.withAlpha (0.3f));
    g.fillRect (0, height - kBelowGrid, kKeyboardWidth, 1);
    g.setColour (Theme::textBright);
    g.setFont (Theme::fontOptions (11.0f, 1));
    g.drawText ("VEL", juce::Rectangle<int> (4, height - 49, 32, 14), juce::Justification::centred, false);
}

// Adds the grid's left edge to the same sum the grid uses, so the marks stand over its lines.
void PianoRollComponent::paintRuler (juce::Graphics& g)
{
    const auto width = getWidth();
    g.setColour (Theme::bgDarker.withAlpha (0.72f));
    g.fillRect (0, kRulerTop, width, kRulerHeight);
    g.setColour (Theme::textFaint.withAlpha (0.18f));
    g.fillRect (0, kRulerTop + kRulerHeight - 1, width, 1);

    const auto left = rulerLeft();
    const auto span = rulerWidth();
    // Held above zero because the first bar is found by dividing by it.
    const auto ppt = juce::jmax (0.0001f, pixelsPerTick);
    const auto& song = context.getProject();
    const auto bar = (std::int64_t) TimelineGeometry::ticksPerBar (song);
    const auto beat = juce::jmax<std::int64_t> (1, bar / juce::jmax (1, song.timeSigNumerator));
    // A beat of 480 ticks at 0.05 pixels per tick is 24 pixels wide and gets its number; at 0.04
    // it is 19.2 and shows just the mark.
    const auto showBeatNumbers = (float) beat * ppt > 20.0f;

    g.setFont (Theme::fontOptions (12.0f));
    // Bar by bar in the song's metre, from the first bar in view: the bars scrolled past would all
    // be skipped.
    const auto firstBar = juce::jmax<std::int64_t> (0, (std::int64_t) ((float) scrollX / ppt) / bar);
    // There is no last bar: the ruler goes on past the song's end to the right edge. The loop ends
    // because each step moves further right, which needs both bar and ppt to be above zero.
    for (auto barStart = firstBar * bar;; barStart += bar)
    {
        if ((float) barStart * ppt + (float) left - (float) scrollX > (float) (left + span) + 1.0f)
            break;
        for (std::int64_t t = barStart, number = 1; t < barStart + bar; t += beat, ++number)
        {
            const auto x = (float) t * ppt + (float) left - (float) scrollX;
            // The first bar may begin left of the view while its later beats are inside, so this
            // goes on to the next beat.
            if (x < (float) left - 1.0f)
                continue;
            if (x > (float) (left + span) + 1.0f)
                break;
            const auto px = (int) x;
            if (number == 1)
            {
                g.setColour (Theme::textSecondary);
                g.fillRect (px, 60, 1, 19);
                // Bars are counted from 1: with bars of 1920 ticks, tick 3840 is labelled 3.
                g.drawText (juce::String (barStart / bar + 1), juce::Rectangle<int> (px + 3, 60, 28, 14), juce::Justification::centredLeft, false);
            }
            else
            {
                g.setColour (Theme::textDim);
                g.fillRect (px, 70, 1, 9);
                if (showBeatNumbers)
                    g.drawText (juce::String (number), juce::Rectangle<int> (px + 2, 66, 20, 12),
                                juce::Justification::centredLeft, false);
            }
        }
    }

    // The playhead, wherever the transport stands; the view never follows it.
    if (const auto playhead = context.getTransport().getPlayheadTick(); playhead >= 0)
    {
        const auto x = (float) playhead * pixelsPerTick + (float) left - (float) scrollX;
        // Kept within the grid's span, so the marker does not run out over the keyboard's corner
        // when scrolled.
        if (x >= (float) left && x <= (float) (left + span))
        {
            g.setColour (Theme::accentWarmBright.withAlpha (0.9f));
            g.drawLine (x, (float) kRulerTop, x, (float) kContentTop);
            juce::Path triangle;
            triangle.addTriangle (x - 4.0f, (float) kRulerTop, x + 4.0f, (float) kRulerTop, x, (float) kRulerTop + 6.0f);
            g.setColour (Theme::accentWarm);
            g.fillPath (triangle);
        }
    }
}

//==============================================================================
void PianoRollComponent::refresh()
{
    const auto track = context.getSelectedTrackIndex();
    const auto clip = context.getSelectedClipIndex();
    const auto clipId = selectedClipId();
    // The selected notes are found again where a change moved them (a drag keeps its own).
    if (grid.getDragMode() == NoteGridComponent::NoteDragMode::None)
        grid.purgeInvalidSelections();
    // The snap length is in ticks, so a song with another resolution needs it worked out again
    // from the box.
    if (context.getProject().ppq != snapPpq)
        applyGridSelection();
    // Another song (or another clip in the same place) is a new selection too.
    if ((track != lastTrack || clip != lastClip || clipId != lastClipId) && viewHolds == 0)
    {
        // Reached just for a new selection, so an edit within the same clip leaves the view where
        // the user scrolled it.
        scrollX = getSuggestedScrollXForSelectedClip();
        scrollY = getSuggestedScrollYForSelectedClip();
        // Without a height yet, the notes are centred once the grid has one.
        centreNotesWhenSized = grid.getHeight() <= 0;
        pushOffsets();
    }
    // Stored even when viewHolds kept the view still, so the next refresh after the hold does not
    // jump for a selection already seen.
    lastTrack = track;
    lastClip = clip;
    lastClipId = clipId;
    refreshTrackCombo();
    syncScrollBars();
    repaint();
}

// Repaints the ruler strip, the grid and the velocity lane, and leaves out the keyboard and the
// controls, which do not change as the playhead moves.
void PianoRollComponent::refreshPlayhead()
{
    repaint (0, kRulerTop, getWidth(), kRulerHeight);
    grid.repaint();
    velocityLane.repaint();
}

// No index equals -999, so refresh takes the selection for a new one and moves the view unless
// viewHolds forbids it. A negative focusTick stops there; otherwise the tick counts from the start
// of the selected clip.
void PianoRollComponent::refreshAndScrollTo (int focusTick)
{
    lastTrack = -999;
    refresh();
    if (focusTick < 0)
        return;
    // Puts the tick 40 pixels in from the left edge. A clip at 1920 with focusTick 480 at 0.1
    // pixels per tick gives x 240 and scrollX 200; an x of 40 or less scrolls to 0.
    const auto x = (int) ((float) juce::jmax (0, focusTick + getSelectedClipStartTick()) * pixelsPerTick);
    scrollX = x < 41 ? 0 : x - 40;
    scrollY = getSuggestedScrollYForSelectedClip();
    pushOffsets();
    repaint();
    syncScrollBars();
}

// Item ids are the track index plus 1, because a ComboBox uses id 0 for no selection. The list is
// cleared and chosen from silently, since a notification would run trackChosen, which calls
// refresh and so comes back here.
void PianoRollComponent::refreshTrackCombo()
{
    // Only the active tab's tracks: the grid edits no other.
    trackCombo.clear (juce::dontSendNotification);
    const auto& song = context.getProject();
    const auto& tracks = song.tracks;
    for (const auto i : song.getActiveTabTrackIndices())
        if (juce::isPositiveAndBelow (i, (int) tracks.size()))
            trackCombo.addItem (tracks[(size_t) i].name.isNotEmpty() ? tracks[(size_t) i].name : juce::String ("-"), i + 1);
    const auto selected = context.getSelectedTrackIndex();
    // When the selected track is not in the active tab it has no item, and the cleared box stays
    // without a choice.
    if (juce::isPositiveAndBelow (selected, (int) tracks.size()) && trackCombo.indexOfItemId (selected + 1) >= 0)
        trackCombo.setSelectedId (selected + 1, juce::dontSendNotification);
}

void PianoRollComponent::trackChosen()
{
    const auto id = trackCombo.getSelectedId();
    if (id <= 0)
        return;
    context.setSelectedTrackIndex (id - 1);
    // Makes refresh treat the track as new whatever was stored before, so the view goes to its
    // notes.
    lastTrack = -999;
    refresh();
}

//==============================================================================
void PianoRollComponent::showQuantizeDialog()
{
    // Done before the test for an empty selection, so that stale references do not open the dialog
    // for notes that no longer exist.
    grid.purgeInvalidSelections();
    if (grid.getSelection().empty())
    {
        windows.quantizeShownClipNotes();
        refresh();
        return;
    }

    const auto& song = context.getProject();
    const auto quarter = juce::jmax (1, song.ppq);
    // A box without a choice reports 0, and the 1/16 item then stands in.
    const auto gridItem = gridCombo.getSelectedId() > 0 ? gridCombo.getSelectedId() : 3;
    QuantizeDialog::Request request { quarter, gridTicksOfItem (gridItem), song.timeSigNumerator,
                                      song.timeSigDenominator, grid.quantizeAmount, true };
    auto window = QuantizeDialog::makeWindow (request,
                                              L10n::text ("Choose how selected notes should snap before changing them.",
                                                          "変更前に、選択ノートをどう揃えるか選んでください。"),
                                              this);
    // Ownership passes to JUCE: the last argument of enterModalState has the box deleted once it
    // is dismissed, so the smart pointer must let go of it or it would be deleted twice.
    auto* box = window.release();
    // The call returns at once and the callback runs when the box closes. The piano roll may be
    // gone by then, which SafePointer shows as null; the box itself is still there, as JUCE
    // deletes it after the callbacks.
    box->enterModalState (true, juce::ModalCallbackFunction::create ([safeThis = juce::Component::SafePointer<PianoRollComponent> (this), box, quarter] (int result)
    {
        // Any result but 1 leaves the notes and the controls as they were.
        if (result != 1 || safeThis == nullptr)
            return;
        // Uses the resolution captured on opening, the one the dialog was built with.
        const auto choice = QuantizeDialog::readChoice (*box, quarter);
        auto& roll = *safeThis;
        roll.gridCombo.setSelectedId (choice.gridItem, juce::sendNotificationSync);
        // Choosing the item already shown sends no change, so the snap length is set here in
        // either case. This also undoes a snap that had no item in the box.
        roll.applyGridSelection();
        roll.amountSlider.setValue (choice.amountPercent, juce::sendNotificationSync);
        roll.grid.quantizeSelection (choice.amountPercent, choice.quantizeLengths, choice.meterNumerator, choice.meterDenominator);
        roll.refresh();
    }), true);
}
