/*
 * Shows the effects page: a sidebar with the master bus and the active tab's tracks, a scrolling
 * grid of effect cards and an add button. Geometry is worked out from the component's size and the
 * number of cards each time it is needed, and painting, hit testing and scrolling all use it, so
 * they agree without stored rectangles. The state kept here is the page shown, the scroll offsets
 * and what the pointer hovers over. Built-in cards come first and inserts follow in chain order,
 * so a card index also identifies the effect. Clicks change the song through the main component or
 * the inspector, and painting reads it back.
 */
#include "mixing/EffectsWorkspaceComponent.h"

#include "app/foundation/L10n.h"
#include "app/foundation/Theme.h"
#include "editors/ArrangementComponent.h"
#include "main/MainComponent.h"
#include "mixing/InsertSlotStatus.h"
#include "mixing/InspectorComponent.h"

namespace
{
    // Sizes in pixels. The pitches include the gap between cards: 120 is a card of 112 plus 8, and
    // the row pitch of 80 is a card of 74 plus 6. The wheel factor turns a wheel delta into
    // pixels, so 0.1 scrolls by 18.
    constexpr int kEffectRowHeight = 34;
    constexpr int kCardPitch = 120;
    constexpr int kCardWidth = 112;
    constexpr int kEffectCardHeight = 74;
    constexpr int kEffectCardRowPitch = 80;
    constexpr int kEffectCardTop = 6;
    constexpr float kWheelPixels = 180.0f;

    // The part of a card under the pointer. Hit testing produces it, clicks act on it and the
    // drawing code uses it to highlight.
    enum Part { none = 0, switchPart = 1, removePart = 2, bodyPart = 3 };

    // Indexed by card number, so the order here must match the order in which paint draws the
    // built-in cards and in which toggleBuiltIn numbers them.
    const char* const kMasterIds[] = { "master_eq", "master_compressor" };
    const char* const kTrackIds[] = { "eq", "compressor", "reverb", "delay" };

    juce::Rectangle<float> insetOutline (juce::Rectangle<int> r)
    {
        // A one-pixel stroke is centred on its path, so moving the path in by half a pixel keeps
        // the line on whole pixels inside the shape. A width of 176 starting at 8 becomes 8.5 to
        // 183.5, and the stroke ends exactly at 184.
        return { (float) r.getX() + 0.5f, (float) r.getY() + 0.5f, (float) juce::jmax (0, r.getWidth() - 1),
                 (float) juce::jmax (0, r.getHeight() - 1) };
    }

    /** The hover glow around a card or the add button. */
    void drawGlow (juce::Graphics& g, juce::Rectangle<int> area)
    {
        g.setColour (Theme::accentLight.withAlpha (0.14f));
        g.drawRoundedRectangle (area.expanded (1).toFloat().reduced (0.5f), 6.0f, 1.0f);
    }

    // Halves round outwards in both directions (2.5 to 3, -2.5 to -3), so equal wheel moves up and
    // down cancel out.
    int roundAwayFromZero (double value) { return (int) std::lround (value); }
}

EffectsWorkspaceComponent::EffectsWorkspaceComponent (MainComponent& mainComponent) : owner (mainComponent)
{
    // A click on the page gives it the keys: the clip keys mean nothing where no clip shows.
    setWantsKeyboardFocus (true);
    for (auto* bar : { &horizontalBar, &verticalBar })
    {
        // Automatic hiding is off because updateScrollBars decides on visibility from the content
        // size.
        bar->setAutoHide (false);
        bar->setColour (juce::ScrollBar::backgroundColourId, juce::Colours::transparentBlack);
        bar->setColour (juce::ScrollBar::thumbColourId, Theme::textDim.withAlpha (0.55f));
        bar->addListener (this);
        addAndMakeVisible (bar);
    }
}

EffectsWorkspaceComponent::~EffectsWorkspaceComponent()
{
    horizontalBar.removeListener (this);
    verticalBar.removeListener (this);
}

void EffectsWorkspaceComponent::setShowingMaster (bool master)
{
    // Only a real change of page returns to the top left; choosing the page already shown keeps
    // its scroll position. The new value has to be stored before getLayout runs, since the card
    // count depends on it.
    if (master != showingMaster)
        scrollX = scrollY = 0;
    showingMaster = master;
    updateScrollBars (getLayout());
    repaint();
}

std::vector<int> EffectsWorkspaceComponent::getSidebarTracks() const
{
    // These are indices into the song's tracks, not row numbers. Row 0 of the sidebar is the
    // master, so row r shows entry r - 1: with the list 0, 3, 5, row 2 is track 3.
    return owner.getProject().getActiveTabTrackIndices();
}

int EffectsWorkspaceComponent::findSidebarRowAt (juce::Point<int> point) const
{
    const auto sidebar = getLayout().sidebar;
    if (! sidebar.contains (point))
        return -1;
    // The scroll offset is added back before dividing, the reverse of what drawSidebar does. With
    // the sidebar's top at 8 and no scrolling, y = 80 gives 72 / 34 = row 2; scrolled by 34 the
    // same point is row 3.
    const int row = (point.y - sidebar.getY() + sidebarScroll) / kEffectRowHeight;
    // The comparison includes the size because the master takes row 0, which makes the last
    // track's row equal to the number of tracks. Below that there is no row.
    return row <= (int) getSidebarTracks().size() ? row : -1;
}

//==============================================================================
bool EffectsWorkspaceComponent::hasTrackTarget() const
{
    // Code that indexes the song's tracks by the selection depends on this test, so keep it ahead
    // of every such access.
    const auto index = owner.getSelectedTrackIndex();
    return index >= 0 && index < (int) owner.getProject().tracks.size();
}

int EffectsWorkspaceComponent::getCardCount() const
{
    const auto& song = owner.getProject();
    if (showingMaster)
        return 2 + (int) song.masterFxChain.size();
    // With no track to show, the layout still reckons with the four built-in cards, although paint
    // writes a hint in their place.
    if (! hasTrackTarget())
        return 4;
    return 4 + (int) song.tracks[(size_t) owner.getSelectedTrackIndex()].fxChain.size();
}

// Divides the page from the outside in. For 800 × 300, the 8-pixel margin leaves 784 × 284; the
// sidebar takes 176 and the add button 142, each with a gap of 8, leaving 450. The vertical bar
// and its gap take 12 more, so the viewport is 438 × 272 at x = 192. That gives (438 - 112) / 120
// + 1 = 3 columns.
EffectsWorkspaceComponent::Layout EffectsWorkspaceComponent::getLayout() const
{
    const int aw = juce::jmax (0, getWidth() - 16);
    const int ah = juce::jmax (0, getHeight() - 16);

    Layout layout;
    const int sidebarWidth = juce::jmin (aw, 176);
    layout.sidebar = { 8, 8, sidebarWidth, ah };
    int left = aw - sidebarWidth;
    // Each gap or part is capped at what is left, so on a tiny page the widths and heights shrink
    // to zero and do not turn negative.
    left -= juce::jmin (left, 8);

    const int addWidth = juce::jmin (left, 142);
    // The top of 14 and the height of 74 line the button up with the first row of cards when that
    // is not scrolled.
    layout.addButton = { 8 + aw - addWidth, 14, addWidth, 74 };
    left -= addWidth;
    left -= juce::jmin (left, 8);

    // What is left: the columns between the sidebar and the add button.
    const int x = 8 + sidebarWidth + juce::jmin (aw - sidebarWidth, 8);
    // Space for both scroll bars is set aside even while they are hidden, so the viewport and the
    // number of columns do not jump when a bar appears.
    const int barHeight = juce::jmin (ah, 8);
    layout.horizontalBar = { x, 8 + ah - barHeight, left, barHeight };
    int height = ah - barHeight;
    height -= juce::jmin (height, 4);

    const int barWidth = juce::jmin (left, 8);
    layout.verticalBar = { x + left - barWidth, 8, barWidth, height };
    int width = left - barWidth;
    width -= juce::jmin (width, 4);

    layout.viewport = { x, 8, width, height };
    // The cards wrap into rows as wide as the viewport, so that a narrow page (the lower panel of
    // the default window) shows every card and insert; it scrolls down when the rows are taller,
    // and sideways only when not even one card fits.
    layout.columns = width >= kCardWidth ? (width - kCardWidth) / kCardPitch + 1 : 1;
    // Rounds the number of rows up: 4 cards in 3 columns make (4 + 2) / 3 = 2 rows, or 160 pixels.
    // That is exactly where the last row ends, as the top inset of 6 and the card height of 74 add
    // up to one row pitch.
    const int cardsBottom = kEffectCardRowPitch * ((getCardCount() + layout.columns - 1) / layout.columns);
    // The content is at least as large as the viewport, so scroll limits taken from the difference
    // are not negative. The master page adds more space below the cards because paint writes its
    // hint there.
    layout.content = { x, 8, juce::jmax (width, kCardPitch * (layout.columns - 1) + kCardWidth),
                       juce::jmax (height, cardsBottom + (showingMaster ? 48 : 16)) };
    return layout;
}

// The result is in the component's coordinates with scrolling applied, so it may lie outside the
// viewport; painting has to clip and mouse code has to test the viewport first. With 3 columns,
// the viewport at 192, 8 and no scrolling, card 4 is in column 1 of row 1, at x = 192 + 120 = 312
// and y = 8 + 6 + 80 = 94.
juce::Rectangle<int> EffectsWorkspaceComponent::getCardBounds (int index) const
{
    const auto layout = getLayout();
    return { layout.content.getX() - scrollX + kCardPitch * (index % layout.columns),
             layout.content.getY() - scrollY + kEffectCardTop + kEffectCardRowPitch * (index / layout.columns), kCardWidth,
             kEffectCardHeight };
}

// Returns the card index and sets the part, or returns -1 with the part at none, as in the gaps
// between cards. It does not look at the viewport, which the callers check beforehand.
int EffectsWorkspaceComponent::findCardAt (juce::Point<int> point, int& part) const
{
    part = none;
    const int count = getCardCount();
    for (int i = 0; i < count; ++i)
    {
        const auto card = getCardBounds (i);
        if (! card.contains (point))
            continue;

        // The zones are offsets within a card and larger than what is drawn: the cross covers 88
        // to 106 across and reacts 4 pixels around that, and the switch bounds cover 56 to 102 and
        // react 8 pixels around. If the drawing methods move either one, these numbers must
        // follow.
        const int dx = point.x - card.getX(), dy = point.y - card.getY();
        // Only inserts can be removed, so on a built-in card the upper right corner counts as
        // body.
        const bool insert = i >= builtInCount();
        if (insert && dx >= 84 && dx < 110 && dy >= 2 && dy < 28)
            part = removePart;
        else if (dx >= 48 && dx < 110 && dy >= 34 && dy < 74)
            part = switchPart;
        else
            part = bodyPart;
        return i;
    }
    return -1;
}

//==============================================================================
void EffectsWorkspaceComponent::mouseDown (const juce::MouseEvent& e)
{
    const auto layout = getLayout();
    const auto position = e.getPosition();
    auto* inspector = owner.getInspector();

    if (layout.sidebar.contains (position))
    {
        // A press below the last row gives -1, which matches neither branch and leaves the page as
        // it is.
        if (const int row = findSidebarRowAt (position); row == 0)
        {
            setShowingMaster (true);
        }
        else if (row > 0)
        {
            const int track = getSidebarTracks()[(size_t) row - 1];
            // Another track may have a different number of cards, so its page starts at the top
            // left. Coming back from the master to the same track is handled by setShowingMaster.
            if (track != owner.getSelectedTrackIndex())
                scrollX = scrollY = 0;
            setShowingMaster (false);
            owner.setSelectedTrackIndex (track);
        }
        repaint();
        return;
    }

    if (layout.addButton.contains (position))
    {
        // Without an inspector the press does nothing, but it still ends here.
        if (inspector != nullptr)
        {
            if (showingMaster)
                inspector->addMasterFxPlugin();
            else
                inspector->addFxPluginForSelectedTrack();
        }
        return;
    }

    // Cards scrolled out of view still have bounds, which can fall under the other areas; this
    // test keeps them from reacting there.
    if (! layout.viewport.contains (position))
        return;

    int part = none;
    const int card = findCardAt (position, part);
    // The second condition covers the page without a track, where the hit test still finds four
    // cards that are not drawn. It also protects toggleBuiltIn, which indexes the tracks by the
    // selection without a check of its own.
    if (card < 0 || (! showingMaster && ! hasTrackTarget()))
        return;

    if (card < builtInCount())
    {
        if (part == switchPart)
            toggleBuiltIn (card);
        else if (showingMaster)
            owner.showMasterEffectEditor (kMasterIds[card]);
        else
            owner.showSelectedTrackEffectEditor (kTrackIds[card]);
        return;
    }

    // Inserts are numbered after the built-in cards, so the subtraction gives the position in the
    // chain: card 5 of a track is slot 1.
    pressInsert (card - builtInCount(), part);
}

// Flips one enable flag through the main component's edit call, working on the song that call
// passes in. The card must be a built-in one and, on a track page, the selection must be valid;
// mouseDown ensures both.
void EffectsWorkspaceComponent::toggleBuiltIn (int card)
{
    owner.edit ("edit", [this, card] (MusicProject& song)
    {
        if (showingMaster)
        {
            if (card == 0)
                song.masterEq.eqEnabled = ! song.masterEq.eqEnabled;
            else
                song.masterComp.enabled = ! song.masterComp.enabled;
            return;
        }

        auto& track = song.tracks[(size_t) owner.getSelectedTrackIndex()];
        switch (card)
        {
            case 0:  track.eq.eqEnabled = ! track.eq.eqEnabled; break;
            case 1:  track.comp.enabled = ! track.comp.enabled; break;
            case 2:  track.reverb.enabled = ! track.reverb.enabled; break;
            // The default case is card 3, the delay; a fifth built-in effect would need its own
            // case before it.
            default: track.delay.enabled = ! track.delay.enabled; break;
        }
    });
}

// Passes the press to the inspector, which has separate calls for the master chain and the
// selected track's chain. The slot counts from 0 within that chain.
void EffectsWorkspaceComponent::pressInsert (int slot, int part)
{
    auto* inspector = owner.getInspector();
    if (inspector == nullptr)
        return;

    if (part == removePart)
    {
        if (showingMaster)
            inspector->removeMasterFx (slot);
        else
            inspector->removeSelectedTrackFx (slot);
    }
    else if (part == switchPart)
    {
        if (showingMaster)
            inspector->toggleMasterFxBypass (slot);
        else
            inspector->toggleSelectedTrackFxBypass (slot);
    }
    else
    {
        if (showingMaster)
            inspector->openMasterFxEditor (slot);
        else
            inspector->openSelectedTrackFxEditor (slot);
        // Opening an editor leaves early, so only removing and bypassing go on to the refresh
        // below.
        return;
    }
    owner.refreshEffectsWorkspace();
    repaint();
}

void EffectsWorkspaceComponent::mouseMove (const juce::MouseEvent& e)
{
    const auto layout = getLayout();
    // Everything starts as not hovered, so moving onto the sidebar or an empty area clears an
    // earlier highlight.
    int card = -1, part = none;
    bool add = false;
    if (layout.addButton.contains (e.getPosition()))
        add = true;
    else if (layout.viewport.contains (e.getPosition()))
        card = findCardAt (e.getPosition(), part);

    // Most pointer moves stay within the same part, and skipping those avoids redrawing the page
    // for each one.
    if (card == hoveredCard && part == hoveredPart && add == addHovered)
        return;
    hoveredCard = card;
    hoveredPart = part;
    addHovered = add;
    repaint();
}

void EffectsWorkspaceComponent::mouseExit (const juce::MouseEvent&)
{
    // The same saving applies here: leaving a page with nothing highlighted needs no redraw.
    if (hoveredCard == -1 && hoveredPart == none && ! addHovered)
        return;
    hoveredCard = -1;
    hoveredPart = none;
    addHovered = false;
    repaint();
}

void EffectsWorkspaceComponent::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const auto layout = getLayout();
    if (layout.sidebar.contains (e.getPosition()))
    {
        // Rows past the sidebar's end come into reach by the wheel.
        const int rows = (int) getSidebarTracks().size() + 1;
        // A positive delta moves back towards the top. The limit is the height of all rows beyond
        // the sidebar: with 10 tracks and the master, 11 × 34 = 374 in a sidebar of 284 allows
        // scrolling from 0 to 90.
        sidebarScroll = juce::jlimit (0, juce::jmax (0, rows * kEffectRowHeight - layout.sidebar.getHeight()),
                                      sidebarScroll - roundAwayFromZero (wheel.deltaY * kWheelPixels));
        repaint();
        return;
    }
    if (! layout.viewport.contains (e.getPosition()) && ! layout.addButton.contains (e.getPosition()))
        return;

    // A vertical wheel scrolls sideways too, unless the page also scrolls down.
    const bool onlySideways = layout.content.getHeight() <= layout.viewport.getHeight();
    // A mostly horizontal move scrolls sideways in any case. A mostly vertical one does so only
    // when all rows fit the height; otherwise it scrolls down or up in the branch below.
    if (std::abs (wheel.deltaX) > std::abs (wheel.deltaY) || onlySideways)
    {
        // Uses the stronger of the two axes, so a plain vertical wheel, whose horizontal delta is
        // zero, still moves the cards sideways here.
        const auto delta = std::abs (wheel.deltaX) > std::abs (wheel.deltaY) ? wheel.deltaX : wheel.deltaY;
        scrollX = juce::jlimit (0, juce::jmax (0, layout.content.getWidth() - layout.viewport.getWidth()),
                                scrollX - roundAwayFromZero (delta * kWheelPixels));
    }
    else
    {
        scrollY = juce::jlimit (0, juce::jmax (0, layout.content.getHeight() - layout.viewport.getHeight()),
                                scrollY - roundAwayFromZero (wheel.deltaY * kWheelPixels));
    }
    // Moves the bars to the new offsets; it can reuse the layout from above, because scrolling
    // does not alter it.
    updateScrollBars (layout);
    repaint();
}

//==============================================================================
void EffectsWorkspaceComponent::scrollBarMoved (juce::ScrollBar* bar, double newRangeStart)
{
    // Runs when a bar is moved directly; updateScrollBars sets the bars without notification, so
    // the two do not call each other in a loop. Offsets are kept in whole pixels.
    if (bar == &horizontalBar)
        scrollX = juce::roundToInt (newRangeStart);
    else if (bar == &verticalBar)
        scrollY = juce::roundToInt (newRangeStart);
    repaint();
}

void EffectsWorkspaceComponent::updateScrollBars (const Layout& layout)
{
    const auto& viewport = layout.viewport;
    const auto& content = layout.content;
    // The offsets are limited first, since the content may have shrunk since they were set. If
    // removed inserts take the content from 336 to 272 in a viewport of 272, an offset of 64 falls
    // back to 0 instead of leaving the cards shifted up.
    scrollX = juce::jlimit (0, juce::jmax (0, content.getWidth() - viewport.getWidth()), scrollX);
    scrollY = juce::jlimit (0, juce::jmax (0, content.getHeight() - viewport.getHeight()), scrollY);

    // The limits have to be set before the current range, because a scroll bar confines its
    // current range to the limits it has at that moment.
    horizontalBar.setRangeLimits (0.0, (double) juce::jmax (viewport.getWidth(), content.getWidth()), juce::dontSendNotification);
    horizontalBar.setCurrentRange ((double) scrollX, (double) viewport.getWidth(), juce::dontSendNotification);
    horizontalBar.setVisible (content.getWidth() > viewport.getWidth());
    verticalBar.setRangeLimits (0.0, (double) juce::jmax (viewport.getHeight(), content.getHeight()), juce::dontSendNotification);
    verticalBar.setCurrentRange ((double) scrollY, (double) viewport.getHeight(), juce::dontSendNotification);
    verticalBar.setVisible (content.getHeight() > viewport.getHeight());
}

void EffectsWorkspaceComponent::resized()
{
    const auto layout = getLayout();
    // Only the bars are child components that need placing; the sidebar, the cards and the add
    // button are painted from the layout.
    horizontalBar.setBounds (layout.horizontalBar);
    verticalBar.setBounds (layout.verticalBar);
    updateScrollBars (layout);
}

//==============================================================================
void EffectsWorkspaceComponent::paint (juce::Graphics& g)
{
    g.fillAll (Theme::bgDarker);
    const auto layout = getLayout();
    // The card count follows the song: the bars are brought in line on every paint.
    updateScrollBars (layout);
    drawSidebar (g, layout.sidebar);

    {
        // Clips the cards to the viewport so that scrolled ones do not cover the sidebar or the
        // bars. The block ends before the add button is drawn, which lies outside that clip.
        juce::Graphics::ScopedSaveState clip (g);
        g.reduceClipRegion (layout.viewport);
        // The scrolled origin of the content, for the texts that are not placed by a card.
        const int cx = layout.content.getX() - scrollX, cy = layout.content.getY() - scrollY;
        const auto& song = owner.getProject();
        if (showingMaster)
        {
            // The last argument is the card's index, which is compared with the hovered card, so
            // it must be the same number that getCardBounds receives.
            drawInspectorEffectButton (g, getCardBounds (0), L10n::text ("Master EQ", "マスターEQ"), song.masterEq.eqEnabled, 0);
            drawInspectorEffectButton (g, getCardBounds (1), L10n::text ("Master Comp", "マスターコンプ"), song.masterComp.enabled, 1);
            // Inserts continue the numbering after the two built-in master cards; on a track page
            // they start at 4. Hit testing relies on the same offset.
            for (size_t k = 0; k < song.masterFxChain.size(); ++k)
                drawInsertEffectCard (g, song.masterFxChain[k], 2 + (int) k);

            // Under the last row of cards.
            const int hintY = getCardBounds (getCardCount() - 1).getBottom() + 10;
            g.setColour (Theme::textSecondary);
            g.setFont (Theme::fontOptions (12.0f));
            g.drawFittedText (L10n::text ("Master effects are applied after all tracks are mixed.",
                                          "マスターエフェクトは全トラックのミックス後に適用されます。"),
                              { cx + 4, hintY, juce::jmax (0, layout.content.getWidth() - 8), 56 },
                              juce::Justification::centredLeft, 2);
        }
        else if (! hasTrackTarget())
        {
            g.setColour (Theme::textDim);
            g.setFont (Theme::fontOptions (14.0f));
            g.drawFittedText (L10n::text ("Select a track to edit effects.", "エフェクトを編集するトラックを選択してください。"),
                              { cx, cy, layout.content.getWidth(), layout.content.getHeight() }, juce::Justification::centred, 2);
        }
        else
        {
            const auto& track = song.tracks[(size_t) owner.getSelectedTrackIndex()];
            drawInspectorEffectButton (g, getCardBounds (0), "EQ", track.eq.eqEnabled, 0);
            drawInspectorEffectButton (g, getCardBounds (1), L10n::text ("Compressor", "コンプ"), track.comp.enabled, 1);
            drawInspectorEffectButton (g, getCardBounds (2), L10n::text ("Reverb", "リバーブ"), track.reverb.enabled, 2);
            drawInspectorEffectButton (g, getCardBounds (3), L10n::text ("Delay", "ディレイ"), track.delay.enabled, 3);
            for (size_t k = 0; k < track.fxChain.size(); ++k)
                drawInsertEffectCard (g, track.fxChain[k], 4 + (int) k);
        }
    }

    drawAddButton (g, layout.addButton);
}

// Draws the master row and then one row for each track of the active tab, clipped just inside the
// outline so that partly scrolled rows do not paint over it.
void EffectsWorkspaceComponent::drawSidebar (juce::Graphics& g, juce::Rectangle<int> sidebar)
{
    g.setColour (Theme::fieldDark);
    g.fillRoundedRectangle (sidebar.toFloat(), 5.0f);
    g.setColour (Theme::accent.withAlpha (0.72f));
    g.drawRoundedRectangle (insetOutline (sidebar), 5.0f, 1.0f);

    const auto& song = owner.getProject();
    const int w = sidebar.getWidth();
    juce::Graphics::ScopedSaveState clip (g);
    g.reduceClipRegion (sidebar.reduced (1));
    // Draws one row and returns whether the rows after it may still be visible. A row scrolled off
    // the top returns true, because later ones lie lower; a row starting at or below the bottom
    // edge returns false.
    const auto drawRow = [&] (int row, const juce::String& name, bool selected, juce::Colour fill, juce::Colour outline)
    {
        const int y = sidebar.getY() + kEffectRowHeight * row - sidebarScroll;
        if (y + kEffectRowHeight <= sidebar.getY())
            return true;   // scrolled out above
        // A row cut off by the bottom edge is shortened to fit: in a sidebar ending at 292, row 8
        // starts at 280, so 12 pixels remain and its pill is 4 high.
        const int height = juce::jmin (kEffectRowHeight, sidebar.getBottom() - y);
        if (height <= 0)
            return false;

        const juce::Rectangle<int> pill { sidebar.getX() + 8, y + 4, juce::jmax (0, w - 16), juce::jmax (0, height - 8) };
        g.setColour (fill);
        g.fillRoundedRectangle (pill.toFloat(), 4.0f);
        g.setColour (outline);
        g.drawRoundedRectangle (pill.toFloat(), 4.0f, 1.0f);
        g.setColour (Theme::textBright);
        g.setFont (Theme::fontOptions (12.5f, selected ? 1 : 0));
        g.drawText (name, juce::Rectangle<int> (sidebar.getX() + 18, y + 4, juce::jmax (0, w - 36), juce::jmax (0, height - 8)),
                    juce::Justification::centredLeft, true);
        return true;
    };

    if (showingMaster)
        drawRow (0, L10n::text ("Master", "マスター"), true, Theme::accent.withAlpha (0.24f), Theme::accentLight.withAlpha (0.92f));
    else
        drawRow (0, L10n::text ("Master", "マスター"), false, Theme::field, Theme::outlineSoft);

    const auto tracks = getSidebarTracks();
    for (size_t row = 0; row < tracks.size(); ++row)
    {
        // The row number sets the position, while the track's index in the song is what the
        // selection and the lane colour go by.
        const int index = tracks[row];
        const auto& track = song.tracks[(size_t) index];
        // On the master page no track is marked, even though the main component still has a
        // selected one.
        const bool selected = ! showingMaster && index == owner.getSelectedTrackIndex();
        const auto colour = ArrangementComponent::getTrackLaneColour (track, index);
        const bool drawn = selected ? drawRow ((int) row + 1, track.name, true, colour.withAlpha (0.24f), colour.withAlpha (0.92f))
                                    : drawRow ((int) row + 1, track.name, false, Theme::field, Theme::outlineSoft);
        // Rows run downwards, so once one lies past the bottom edge the rest do too.
        if (! drawn)
            break;
    }
}

void EffectsWorkspaceComponent::drawAddButton (juce::Graphics& g, juce::Rectangle<int> button)
{
    if (addHovered)
        drawGlow (g, button);
    g.setColour (addHovered ? Theme::field.brighter (0.12f) : Theme::field);
    g.fillRoundedRectangle (button.toFloat(), 5.0f);
    g.setColour (Theme::accent.withAlpha (addHovered ? 0.95f : 0.72f));
    g.drawRoundedRectangle (insetOutline (button), 5.0f, 1.0f);

    g.setColour (Theme::textBright);
    g.setFont (Theme::fontOptions (22.0f, 1));
    // The plus sign is centred in the upper 42 pixels and the caption fills what is left below, 32
    // of the usual 74.
    g.drawText ("+", button.withHeight (juce::jmin (button.getHeight(), 42)), juce::Justification::centred, false);
    g.setColour (Theme::textPrimary);
    g.setFont (Theme::fontOptions (12.5f, 1));
    g.drawFittedText (L10n::text ("Add Effect", "エフェクトを追加"),
                      { button.getX() + 10, button.getY() + 42, juce::jmax (0, button.getWidth() - 20), juce::jmax (0, button.getHeight() - 42) },
                      juce::Justification::centred, 1);
}

// Draws a built-in effect's card. Unlike an insert's card, it glows and brightens wherever the
// pointer is on it, the switch included.
void EffectsWorkspaceComponent::drawInspectorEffectButton (juce::Graphics& g, juce::Rectangle<int> card, const juce::String& label,
                                                           bool enabled, int index)
{
    const bool hovered = index == hoveredCard;
    const int x = card.getX(), y = card.getY();
    // The padding is 10 pixels at the sides and 8 above and below, so a card of 112 × 74 has 92 ×
    // 58 inside. The switch sits in the lower right corner of that area, and the part tests in
    // findCardAt are built on these positions.
    const int iw = juce::jmax (0, card.getWidth() - 20), ih = juce::jmax (0, card.getHeight() - 16);

    if (hovered)
        drawGlow (g, card);
    auto fill = enabled ? Theme::bgPanel : Theme::field;
    g.setColour (hovered ? fill.brighter (0.1f) : fill);
    g.fillRoundedRectangle (card.toFloat(), 5.0f);
    g.setColour (enabled ? Theme::accentLight.withAlpha (hovered ? 0.62f : 0.42f) : Theme::outlineSoft.withAlpha (hovered ? 0.95f : 0.70f));
    g.drawRoundedRectangle (insetOutline (card), 5.0f, 1.0f);

    const int switchWidth = juce::jmin (iw, 46), switchHeight = juce::jmin (ih, 24);
    drawOnOffSwitch (g, { x + 10 + iw - switchWidth, y + 8 + ih - switchHeight, switchWidth, switchHeight }, enabled,
                     hovered && hoveredPart == switchPart);

    const int labelHeight = juce::jmin (ih, 20);
    g.setFont (Theme::fontOptions (13.0f, 1));
    g.setColour (enabled ? Theme::textBright : Theme::textPrimary);
    g.drawText (label, juce::Rectangle<int> (x + 10, y + 8, iw, labelHeight), juce::Justification::centredLeft, true);

    const int statusHeight = juce::jmin (ih - labelHeight, 18);
    g.setFont (Theme::fontOptions (10.5f));
    g.setColour (Theme::textSecondary);
    g.drawText (enabled ? L10n::text ("ON", "オン") : L10n::text ("OFF", "オフ"),
                juce::Rectangle<int> (x + 10, y + 8 + ih - statusHeight, juce::jmin (iw, 42), statusHeight),
                juce::Justification::centredLeft, false);
}

bool EffectsWorkspaceComponent::isInsertMissing (int index) const
{
    // The master chain is passed as track -1, and the card index is turned into a position in the
    // chain.
    return InsertSlotStatus::isMissing (owner, showingMaster ? -1 : owner.getSelectedTrackIndex(), index - builtInCount());
}

// Works out the text, font and place of an insert's status line without drawing it;
// drawInsertEffectCard paints the result. The index must belong to an insert card, not a built-in
// one.
EffectsWorkspaceComponent::CardLine EffectsWorkspaceComponent::getInsertStatusLine (int index) const
{
    const auto card = getCardBounds (index);
    const int iw = juce::jmax (0, card.getWidth() - 20), ih = juce::jmax (0, card.getHeight() - 16);
    const int switchWidth = juce::jmin (iw, 46);
    const int statusHeight = juce::jmax (0, juce::jmin (ih - 20, 18));
    return { isInsertMissing (index) ? InsertSlotStatus::missingText() : L10n::text ("Open", "開く"),
             Theme::fontOptions (10.5f),
             { card.getX() + 10, card.getY() + 8 + ih - statusHeight, juce::jmax (0, iw - switchWidth - 4), statusHeight } };
}

void EffectsWorkspaceComponent::drawInsertEffectCard (juce::Graphics& g, const TrackFxSlot& slot, int index)
{
    const auto card = getCardBounds (index);
    const bool missing = isInsertMissing (index);
    // A missing plug-in is shown as off even when its slot is not bypassed, so the switch here can
    // differ from the stored flag.
    const bool on = ! slot.bypass && ! missing;
    const bool hoveredHere = index == hoveredCard;
    // The glow and the brighter fill mark the body, where a click opens the editor. Over the cross
    // or the switch only that part and the outline respond.
    const bool bodyHovered = hoveredHere && hoveredPart == bodyPart;
    const int x = card.getX(), y = card.getY(), w = card.getWidth();
    const int iw = juce::jmax (0, w - 20), ih = juce::jmax (0, card.getHeight() - 16);

    if (bodyHovered)
        drawGlow (g, card);
    const auto fill = on ? Theme::bgPanel : Theme::field;
    g.setColour (bodyHovered ? fill.brighter (0.1f) : fill);
    g.fillRoundedRectangle (card.toFloat(), 5.0f);
    g.setColour (on ? Theme::accentLight.withAlpha (hoveredHere ? 0.62f : 0.42f) : Theme::outlineSoft.withAlpha (hoveredHere ? 0.95f : 0.70f));
    g.drawRoundedRectangle (insetOutline (card), 5.0f, 1.0f);

    g.setFont (Theme::fontOptions (12.5f, 1));
    g.setColour (on ? Theme::textBright : Theme::textPrimary);
    // A slot without a name shows its identifier instead. The text is 20 pixels narrower than the
    // inner width, ending at 82, so it stays clear of the cross at 88.
    g.drawText (slot.pluginName.isNotEmpty() ? slot.pluginName : slot.pluginId,
                juce::Rectangle<int> (x + 10, y + 8, juce::jmax (0, iw - 20), juce::jmin (ih, 20)), juce::Justification::centredLeft, true);

    const bool removeHovered = hoveredHere && hoveredPart == removePart;
    const juce::Rectangle<int> remove { x + w - 24, y + 6, 18, 18 };
    if (removeHovered)
    {
        g.setColour (Theme::rose500.withAlpha (0.22f));
        g.fillRoundedRectangle (remove.toFloat(), 4.0f);
    }
    g.setFont (Theme::fontOptions (13.0f, 1));
    g.setColour (removeHovered ? Theme::rose500 : Theme::textDim);
    g.drawText (juce::String::fromUTF8 ("×"), remove, juce::Justification::centred, false);

    const int switchWidth = juce::jmin (iw, 46), switchHeight = juce::jmin (ih, 24);
    drawOnOffSwitch (g, { x + 10 + iw - switchWidth, y + 8 + ih - switchHeight, switchWidth, switchHeight }, on,
                     hoveredHere && hoveredPart == switchPart);

    const auto status = getInsertStatusLine (index);
    g.setFont (status.font);
    // The missing state takes precedence over hovering, so its warning colour stays while the
    // pointer is on the card.
    g.setColour (missing ? Theme::rose500 : bodyHovered ? Theme::textBright : Theme::textSecondary);
    g.drawText (status.text, status.area, juce::Justification::centredLeft, true);
}

void EffectsWorkspaceComponent::drawOnOffSwitch (juce::Graphics& g, juce::Rectangle<int> bounds, bool on, bool hovered)
{
    // The track is always 40 × 20 and centred in the bounds, which leaves 3 pixels at the sides
    // and 2 above and below in the usual 46 × 24.
    const juce::Rectangle<float> track ((float) bounds.getX() + ((float) bounds.getWidth() - 40.0f) / 2.0f,
                                        (float) bounds.getY() + ((float) bounds.getHeight() - 20.0f) / 2.0f, 40.0f, 20.0f);
    if (on)
        g.setColour (Theme::accentLight.withAlpha (hovered ? 0.92f : 0.74f));
    else
        g.setColour (hovered ? Theme::outlineSoft.brighter (0.18f) : Theme::outlineSoft);
    g.fillRoundedRectangle (track, 10.0f);
    g.setColour (juce::Colours::white.withAlpha (hovered ? 0.30f : on ? 0.22f : 0.10f));
    g.drawRoundedRectangle (track, 10.0f, 1.0f);

    // The knob keeps a margin of 2 pixels at either end: off, it starts at 2; on, it starts at 22
    // and ends at 38 of the track's 40.
    const juce::Rectangle<float> knob (track.getX() + (on ? 22.0f : 2.0f), track.getY() + 2.0f, 16.0f, 16.0f);
    g.setColour (juce::Colour (0xfff4f6f8));
    g.fillEllipse (knob);
    g.setColour (juce::Colours::black.withAlpha (0.22f));
    g.drawEllipse (knob, 1.0f);
}
