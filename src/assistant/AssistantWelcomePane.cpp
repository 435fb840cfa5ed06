/*
 * Draws a start screen of clickable suggestion cards and turns mouse events into a callback that
 * carries the chosen suggestion. resized() derives the card rectangles from the pane's size and
 * the number of suggestions and stores them; painting and hit testing both read that stored list,
 * so a card reacts exactly where it is drawn. Rectangles and suggestions are matched by index. The
 * constructor adds no suggestions: the owner fills the vector and then needs resized() to run,
 * because changing the vector alone leaves the rectangles as they were.
 */
#include "assistant/AssistantWelcomePane.h"

#include "app/foundation/L10n.h"
#include "app/foundation/Theme.h"

namespace
{
    constexpr int kSideMargin = 18;
    constexpr int kWelcomeCardHeight = 56;
    constexpr int kMinCardHeight = 54;
    constexpr int kCardGap = 10;

    // Holds raw literals in both languages, English at index 0 and Japanese at index 1, so the
    // choice is made when the cards are built and not when the table is initialised. The order
    // must match the argument order of L10n::text, which pick() relies on.
    struct CardTexts
    {
        const char* icon;
        const char* title[2];
        const char* subtitle[2];
        const char* prompt[2];
        int mode;
        juce::uint32 colour;
    };

    const CardTexts kWelcomeCards[] = {
        { "\xe2\x99\xaa", { "Write a new song", "新曲をまるごと作る" },
          { "Intro to outro, in one go", "イントロからアウトロまで一気に" },
          { "Compose a brand new song, a complete arrangement from intro to outro with melody, chords, bass and drums.",
            "新曲を1曲生成して。イントロからアウトロまで、メロディ・コード・ベース・ドラム入りで。" },
          1, 0xffd99a5b },
        { "\xe2\x99\xac", { "Suggest chord progressions", "コード進行を提案" },
          { "Find harmonies that fit", "この曲に合うハーモニーを探す" },
          { "Suggest a few chord progressions that fit this song, with roman-numeral degrees.",
            "この曲に合うコード進行をいくつか提案して。ディグリー表記も付けて。" },
          3, 0xffa583d9 },
        { "\xe2\x9c\xa6", { "Improve arrangement", "アレンジを改善" },
          { "Get ideas to enhance your song", "曲を良くするアイデアをもらう" },
          { "Analyze the current arrangement and suggest concrete improvements.",
            "今のアレンジを分析して、具体的な改善案を出して。" },
          2, 0xff6f96cf },
        { "\xe2\x97\x8e", { "Mix feedback", "ミックスの評価" },
          { "Analyze and improve your mix", "ミックスを分析して改善する" },
          { "Give feedback on the current mix: level balance, panning, and effects.",
            "今のミックス(音量バランス・パン・エフェクト)を評価して改善点を教えて。" },
          2, 0xff5fae9e },
    };

    // Taking the array by reference fixes its size at two, so a text that lacks a language slot in
    // its declaration does not compile.
    juce::String pick (const char* const (&texts)[2])
    {
        return L10n::text (texts[0], texts[1]);
    }
}

// The texts are resolved here and stored as plain strings. A list built earlier keeps its
// language, so after a language switch this has to be called again.
std::vector<AssistantWelcomePane::Suggestion> AssistantWelcomePane::defaultSuggestions()
{
    std::vector<Suggestion> result;
    // The icons are multi-byte UTF-8, which the plain juce::String constructor for char pointers
    // does not accept; hence fromUTF8.
    for (const auto& card : kWelcomeCards)
        result.push_back ({ juce::String::fromUTF8 (card.icon), pick (card.title), pick (card.subtitle),
                            pick (card.prompt), card.mode, juce::Colour (card.colour) });
    return result;
}

std::vector<juce::Rectangle<int>> AssistantWelcomePane::layoutCards (int width, int height, int count)
{
    std::vector<juce::Rectangle<int>> cards;
    if (count <= 0)
        return cards;

    const auto usable = juce::jmax (0, height - 24);
    // The cards start below a third of the usable height, capped at 180, plus 8. A pane 600 high
    // has 576 usable, so top is 188, the first card sits at y = 200 and 388 pixels remain. The
    // outer jmin keeps top within a very low pane, so remaining cannot go negative.
    const auto top = juce::jmin (juce::jmin (usable / 3, 180) + 8, usable);
    const auto columnWidth = juce::jmax (0, width - 2 * kSideMargin);
    auto y = top + 12;
    auto remaining = usable - top;

    // The height left decides how many cards appear. A pane 300 high starts with 176 remaining:
    // the first card and its gap leave 110, the second leaves 44, which is under the minimum, so
    // the result has two rectangles whatever count asks for.
    for (int i = 0; i < count && remaining >= kMinCardHeight; ++i)
    {
        const auto cardHeight = juce::jmin (remaining, kWelcomeCardHeight);
        cards.emplace_back (kSideMargin, y, columnWidth, cardHeight);
        y += cardHeight;
        remaining -= cardHeight;
        // The gap is clamped as well, so remaining stops at zero when a card ends close to the
        // bottom.
        const auto gap = juce::jmin (remaining, kCardGap);
        y += gap;
        remaining -= gap;
    }
    return cards;
}

AssistantWelcomePane::AssistantWelcomePane() = default;
AssistantWelcomePane::~AssistantWelcomePane() = default;

// Returns the index of the card under the position, or -1 for the margins and the gaps between
// cards. Callers use -1 as "no card", the same value hoveredIndex has at rest.
int AssistantWelcomePane::cardAt (juce::Point<int> position) const
{
    for (size_t i = 0; i < cardBounds.size(); ++i)
        if (cardBounds[i].contains (position))
            return (int) i;
    return -1;
}

void AssistantWelcomePane::mouseMove (const juce::MouseEvent& event)
{
    const auto index = cardAt (event.getPosition());
    // Move events arrive for every small movement; repainting only when the card changes keeps the
    // pane from redrawing continuously.
    if (index == hoveredIndex)
        return;

    hoveredIndex = index;
    setMouseCursor (index >= 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

void AssistantWelcomePane::mouseExit (const juce::MouseEvent&)
{
    if (hoveredIndex == -1)
        return;
    hoveredIndex = -1;
    repaint();
}

void AssistantWelcomePane::mouseUp (const juce::MouseEvent& event)
{
    const auto index = cardAt (event.getPosition());
    // The position at release decides, so dragging off the cards before letting go cancels the
    // click. The upper bound matters because suggestions is public and may have shrunk since the
    // last layout, and calling an empty std::function would throw.
    if (index >= 0 && index < (int) suggestions.size() && onSuggestionClicked)
        onSuggestionClicked (suggestions[(size_t) index]);
}

void AssistantWelcomePane::resized()
{
    cardBounds = layoutCards (getWidth(), getHeight(), (int) suggestions.size());
}

void AssistantWelcomePane::paintLogo (juce::Graphics& g, int centreX, int centreY) const
{
    const auto centre = juce::Point<float> ((float) centreX, (float) centreY);

    // A radial gradient whose second point lies 34 pixels from the centre, the radius of the
    // 68-pixel ellipse below, so the glow reaches full transparency exactly at its edge.
    g.setGradientFill (juce::ColourGradient (Theme::accentWarm.withAlpha (0.2f), centre,
                                             Theme::accentWarm.withAlpha (0.0f), centre.translated (34.0f, 0.0f), true));
    g.fillEllipse (juce::Rectangle<float> (68.0f, 68.0f).withCentre (centre));

    const auto disc = juce::Rectangle<float> (36.0f, 36.0f).withCentre (centre);
    g.setColour (juce::Colour (0xff2b2620));
    g.fillEllipse (disc);
    g.setColour (Theme::accentWarm.withAlpha (0.55f));
    g.drawEllipse (disc.reduced (0.5f), 1.2f);

    // An equaliser sign: five bars, tallest in the middle.
    static constexpr int kOffsets[] = { -9, -5, -1, 3, 7 };
    // Paired by index with the offsets, which are left edges relative to the centre. Bars 2 wide
    // at a pitch of 4 run from -9 to 9, so the group is centred on the disc.
    static constexpr int kHeights[] = { 6, 10, 16, 10, 6 };
    g.setColour (Theme::accentWarmBright);
    for (int i = 0; i < 5; ++i)
        g.fillRoundedRectangle ((float) (centreX + kOffsets[i]), (float) centreY - (float) kHeights[i] * 0.5f,
                                2.0f, (float) kHeights[i], 1.0f);
}

void AssistantWelcomePane::paintCard (juce::Graphics& g, juce::Rectangle<int> card, const Suggestion& suggestion, bool hovered) const
{
    const auto cardArea = card.toFloat();
    g.setColour (juce::Colour (hovered ? 0xff2a2a2e : 0xff1e1e21));
    g.fillRoundedRectangle (cardArea, 10.0f);
    g.setColour (hovered ? suggestion.accentColour.withAlpha (0.55f) : juce::Colours::white.withAlpha (0.06f));
    g.drawRoundedRectangle (cardArea.reduced (0.5f), 10.0f, hovered ? 1.2f : 1.0f);

    // Each inset is limited to the size still left, so a tiny card shrinks to an empty area inside
    // its own bounds. A card 56 high keeps 40 pixels of content.
    auto content = card.withTrimmedLeft (juce::jmin (14, card.getWidth())).withTrimmedTop (juce::jmin (8, card.getHeight()));
    content = content.withTrimmedRight (juce::jmin (14, content.getWidth())).withTrimmedBottom (juce::jmin (8, content.getHeight()));

    auto rest = content;
    const auto iconColumn = rest.removeFromLeft (juce::jmin (rest.getWidth(), 38));
    const auto circle = juce::Rectangle<float> (32.0f, 32.0f).withCentre ({ iconColumn.toFloat().getCentreX(),
                                                                            content.toFloat().getCentreY() });
    g.setColour (juce::Colour (0xff26262a));
    g.fillEllipse (circle);
    g.setColour (juce::Colours::white.withAlpha (hovered ? 0.14f : 0.07f));
    g.drawEllipse (circle.reduced (0.5f), 1.0f);

    g.setFont (Theme::fontOptions (15.0f, 1));
    g.setColour (hovered ? Theme::textBright : suggestion.accentColour.brighter (0.35f));
    g.drawText (suggestion.icon, circle, juce::Justification::centred, false);

    rest.removeFromLeft (juce::jmin (rest.getWidth(), 10));
    // Title (19) and subtitle (16) are centred as one block of 35. With content at y = 208 and 40
    // high, the title starts at 210 and the subtitle at 229.
    const auto titleTop = content.getY() + (content.getHeight() - 35) / 2;
    g.setFont (Theme::fontOptions (14.5f, 1));
    g.setColour (Theme::textBright);
    g.drawText (suggestion.title, rest.getX(), titleTop, rest.getWidth(), 19, juce::Justification::centredLeft, true);
    g.setFont (Theme::fontOptions (12.5f, 0));
    g.setColour (Theme::textSecondary);
    g.drawText (suggestion.subtitle, rest.getX(), titleTop + 19, rest.getWidth(), 16, juce::Justification::centredLeft, true);
}

void AssistantWelcomePane::paint (juce::Graphics& g)
{
    const auto width = juce::jmax (0, getWidth() - 2 * kSideMargin);
    const auto height = juce::jmax (0, getHeight() - 24);

    g.fillAll (Theme::bgDarker);
    paintLogo (g, kSideMargin + width / 2, 40);

    g.setColour (Theme::textPrimary);
    g.setFont (Theme::fontOptions (19.0f, 1));
    // The heading's height shrinks with the pane: 26 at most, 19 for a pane 300 high (276 / 4 -
    // 50), and zero below 228, where the heading disappears. At its full height it ends at 88,
    // where the question begins.
    g.drawText (L10n::text ("AI Assistant", "AIアシスタント"), kSideMargin, 62, width,
                juce::jmin (juce::jlimit (50, 120, height / 4) - 50, 26), juce::Justification::centred, true);

    g.setColour (Theme::textSecondary);
    g.setFont (Theme::fontOptions (14.5f, 0));
    g.drawFittedText (L10n::text ("How can I help you with your music today?", "今日はどんな曲づくりを手伝いましょう？"),
                      kSideMargin, 88, width, 40, juce::Justification::centredTop, 2);

    // Both sizes are checked because layoutCards() may return fewer rectangles than there are
    // suggestions, and the public vector may have changed since the layout.
    for (size_t i = 0; i < cardBounds.size() && i < suggestions.size(); ++i)
        paintCard (g, cardBounds[i], suggestions[i], (int) i == hoveredIndex);
}
