#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

// The geometry of the assistant panel, as plain functions of its size and state. All sizes are
// pixels in the panel's coordinates; a panel too small for a rule gets empty rectangles, never
// negative ones.
namespace AIPanelLayout
{
    /** The five section buttons in one row at the top. */
    std::array<juce::Rectangle<int>, 5> sectionButtons (int panelWidth);

    /** The row under the header: the button that opens the variation generator at the left, then
        the account line while signed in; signed out, the Log In button at the right and the line
        (which credential is in use) on a row below. contentTop is where the sections begin. */
    struct AccountRow
    {
        juce::Rectangle<int> generator, label, login;
        int contentTop = 0;
    };
    AccountRow accountRow (int panelWidth, bool signedIn);

    /** Where the session button ends below the transcript's top: the transcript's text starts there. */
    inline constexpr int kSessionButtonBottom = 30;

    /** A placeholder of the prompt box broken into lines no wider than `width` in `font`: at the
        last blank or Japanese mark that lets a line fit, else after any character (Japanese runs
        on without blanks), never so that a line starts with a closing mark ("。", "、", "・").
        Joined again, the lines are the text. */
    juce::StringArray placeholderLines (const juce::String& text, const juce::Font& font, float width);

    /** The height the prompt box wants for a text of that height. */
    int promptHeightForText (int textHeight, bool editorHasWidth);

    /** The composer: the prompt editor over a row of buttons. */
    struct Composer
    {
        juce::Rectangle<int> prompt, send, attach, mode, modelAndEffort;
    };

    /** The processing box's rows: the first (with the title) centred in a box 46 high, each
        further row below it. */
    inline constexpr int kProcessingRowHeight = 18;
    inline constexpr int kProcessingTopPadding = 14;

    /** The Chat section: the composer at the bottom (its prompt box as tall as wanted within the
        section's limits), the transcript above it, the processing box between them while busy
        (processingRows > 0, one row per line of status), and the session button over the
        transcript's top right corner. */
    struct ChatSection
    {
        Composer composer;
        juce::Rectangle<int> transcript, processing, session;
    };
    ChatSection chatSection (juce::Rectangle<int> content, int panelWidth, int wantedPromptHeight, int processingRows);

    /** The Templates section: the composer without the attach button, and the templates' viewport
        under a title strip. */
    struct TemplatesSection
    {
        Composer composer;
        juce::Rectangle<int> viewport;
    };
    TemplatesSection templatesSection (juce::Rectangle<int> content, int panelWidth, int wantedPromptHeight);

    /** The model and effort buttons in their area of the composer row. The effort button is shown
        only when the model offers effort levels and the area has room for it. */
    struct ModelAndEffort
    {
        juce::Rectangle<int> model, effort;
        bool effortShown = false;
    };
    ModelAndEffort modelAndEffort (juce::Rectangle<int> area, int effortTextWidth, bool modelOffersEffort);

    /** The History section. */
    struct History
    {
        int headerTop = 0;
        juce::Rectangle<int> list, preview, usePrompt, reapply, revert;
    };
    History history (juce::Rectangle<int> content);

    /** The Tracks section. */
    struct TrackList
    {
        juce::Rectangle<int> search, list, addTab;
    };
    TrackList trackList (juce::Rectangle<int> content, int panelWidth);
}
