/*
 * Builds the dialog that adds a track from a plug-in, the built-in synth or a saved template, and
 * draws its cards and template rows. The built-in card and the template list add the track through
 * the owner, select it and then close the dialog; the plug-in card closes first and opens the
 * instrument chooser from a posted message. Both ways of adding run inside runGuarded, which turns
 * an exception into a message box. The dialog ends with 1 on the track paths and with 0 for Cancel
 * and Manage.
 */
#include "main/AddTrackDialogContent.h"

#include "app/foundation/L10n.h"
#include "app/foundation/Theme.h"
#include "main/DialogLookAndFeel.h"
#include "main/InstrumentSelection.h"
#include "main/MainComponent.h"
#include "main/TemplateRows.h"
#include "main/WindowClosing.h"
#include "model/InstrumentAssignment.h"

#include <exception>

namespace
{
    // setUpCard stores the badge and subtitle on the button under these names and CardLookAndFeel
    // reads them back when drawing, so both sides must use the same keys.
    constexpr const char* kBadgeProperty = "badge";
    constexpr const char* kSubtitleProperty = "subtitle";
    // Most template rows shown without scrolling. heightFor and resized both use it and must
    // agree, or the list and the dialog height drift apart.
    constexpr int kVisibleRows = 3;

    void setUpLabel (juce::Label& label, const juce::String& text, juce::Font font, juce::Colour colour)
    {
        label.setText (text, juce::dontSendNotification);
        label.setFont (font);
        label.setColour (juce::Label::textColourId, colour);
    }

    void setUpButton (juce::TextButton& button, const char* id, DialogLookAndFeel::Style style, juce::Colour background,
                      juce::Colour text)
    {
        button.setComponentID (id);
        DialogLookAndFeel::setStyle (button, style);
        button.setColour (juce::TextButton::buttonColourId, background);
        button.setColour (juce::TextButton::textColourOffId, text);
    }

    void setUpCard (juce::TextButton& card, const char* id, const juce::String& text, const juce::String& badge,
                    const juce::String& subtitle, juce::Colour background, juce::Colour textColour)
    {
        // The primary style is what makes CardLookAndFeel draw the button as a card, so a plain
        // button in this dialog needs another style.
        setUpButton (card, id, DialogLookAndFeel::Style::primary, background, textColour);
        card.setButtonText (text);
        card.getProperties().set (kBadgeProperty, badge);
        card.getProperties().set (kSubtitleProperty, subtitle);
    }
}

//==============================================================================
/** The dialog look with its primary buttons drawn as cards: a badge, the title over a subtitle,
    and an arrow. */
class AddTrackDialogContent::CardLookAndFeel : public DialogLookAndFeel
{
public:
    CardLookAndFeel() : DialogLookAndFeel (Background::gradient, FontScale::large) {}

    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down) override
    {
        // Manage and Cancel use the neutral style and keep the base class's text drawing.
        if (styleOf (button) != Style::primary)
        {
            DialogLookAndFeel::drawButtonText (g, button, highlighted, down);
            return;
        }

        const auto colour = textColourOf (button);
        const auto badge = button.getProperties()[kBadgeProperty].toString();
        const auto subtitle = button.getProperties()[kSubtitleProperty].toString();
        // Used up from both sides: the badge takes the left, the arrow the right, and the text
        // gets what remains.
        auto area = button.getLocalBounds().reduced (14, 0);

        if (badge.isNotEmpty())
        {
            // With the 14 px margin, a 54 px pill and an 8 px gap, the text starts at x 76. A card
            // without a badge starts its text at x 14.
            const auto pillWidth = juce::jmin (54, area.getWidth());
            const juce::Rectangle<int> pill (area.getX(), area.getCentreY() - 9, pillWidth, 18);
            g.setColour (juce::Colours::white.withAlpha (0.18f));
            g.fillRoundedRectangle (pill.toFloat(), 4.0f);
            g.setColour (colour.withMultipliedAlpha (0.95f));
            g.setFont (Theme::fontOptions (13.0f, 1));
            g.drawFittedText (badge, pill, juce::Justification::centred, 1);
            area.removeFromLeft (pillWidth + 8);
        }

        const auto arrow = area.removeFromRight (20);
        g.setColour (colour);
        g.setFont (Theme::fontOptions (16.0f, 1));
        if (subtitle.isNotEmpty())
        {
            auto column = area;
            // The title gets slightly more than half: on the 68 px card 36 px, leaving 32 for the
            // subtitle. The jmin matters only for a button under 4 px high.
            const auto titleHeight = juce::jmin (button.getHeight(), button.getHeight() / 2 + 2);
            g.drawFittedText (button.getButtonText(), column.removeFromTop (titleHeight), juce::Justification::centredLeft, 1);
            g.setColour (colour.withMultipliedAlpha (0.65f));
            g.setFont (Theme::fontOptions (13.0f));
            g.drawFittedText (subtitle, column, juce::Justification::centredLeft, 1);
        }
        else
        {
            g.drawFittedText (button.getButtonText(), area, juce::Justification::centredLeft, 1);
        }

        g.setColour (colour.withMultipliedAlpha (0.7f));
        g.setFont (Theme::fontOptions (13.0f, 1));
        g.drawFittedText (juce::String::charToString ((juce::juce_wchar) 0x203a), arrow, juce::Justification::centredRight, 1);
    }
};

//==============================================================================
AddTrackDialogContent::AddTrackDialogContent (MainComponent& main)
    : owner (&main),
      look (std::make_unique<CardLookAndFeel>()),
      templates (main.getTemplateManager().getTemplates()),
      hasTemplates (! templates.empty())
{
    // JUCE does not take ownership here; the look member keeps the object alive and the destructor
    // detaches it.
    setLookAndFeel (look.get());

    setUpLabel (title, L10n::text ("Choose Instrument", "インストゥルメントを選択"), Theme::fontOptions (22.0f, 1),
                juce::Colour (0xfff0f0f0));
    setUpLabel (subtitle, L10n::text ("Choose the sound source for the new track.", "新しいトラックの音源を選択してください。"),
                Theme::fontOptions (15.0f), juce::Colour (0xffadadb3));
    addAndMakeVisible (title);
    addAndMakeVisible (subtitle);

    setUpCard (pluginCard, "pluginCard", L10n::text ("VST / Plugin", "VST / プラグイン"), "VST",
               L10n::text ("Choose a plugin instrument and add a track", "プラグイン音源を選択してトラックを追加します"),
               Theme::buttonPrimaryBg, Theme::buttonPrimaryText);
    pluginCard.setColour (juce::TextButton::textColourOnId, Theme::buttonPrimaryText);
    setUpCard (builtInCard, "builtInCard", L10n::text ("Built-in Synth", "内蔵シンセ"), L10n::text ("Built-in", "内蔵"),
               L10n::text ("Add a track with the built-in synth", "内蔵シンセでトラックを追加します"),
               Theme::bgSection, Theme::textPrimary);
    addAndMakeVisible (pluginCard);
    addAndMakeVisible (builtInCard);

    // Without templates the heading and list are never added, and resized and paint skip them
    // through the same flag, which is set once at construction.
    if (hasTemplates)
    {
        setUpLabel (templatesHeading, L10n::text ("Saved Instruments", "保存済みインストゥルメント"), Theme::fontOptions (15.0f, 1),
                    juce::Colour (0xffadadb3));
        templateList.setComponentID ("templates");
        // This dialog is the list's model, so the row count, row painting, double clicks and
        // Return arrive at the methods at the end of the class.
        templateList.setModel (this);
        templateList.setRowHeight (kRowHeight);
        templateList.setColour (juce::ListBox::backgroundColourId, juce::Colour (0xff111113));
        templateList.setColour (juce::ListBox::outlineColourId, juce::Colour (0xff3a3a3c));
        addAndMakeVisible (templatesHeading);
        addAndMakeVisible (templateList);
    }

    manageButton.setButtonText (L10n::text ("Manage Templates...", "テンプレートを管理..."));
    setUpButton (manageButton, "manage", DialogLookAndFeel::Style::neutral, Theme::bgPanel, juce::Colour (0xffa4a4ab));
    cancelButton.setButtonText (L10n::text ("Cancel", "キャンセル"));
    setUpButton (cancelButton, "cancel", DialogLookAndFeel::Style::neutral, Theme::bgPanel, juce::Colour (0xffa4a4ab));
    addAndMakeVisible (manageButton);
    addAndMakeVisible (cancelButton);

    pluginCard.onClick = [this] { addTrackAndClose (true); };
    builtInCard.onClick = [this] { addTrackAndClose (false); };
    cancelButton.onClick = [this] { WindowClosing::exitEnclosingDialog (*this, 0); };
    manageButton.onClick = [this]
    {
        // The dialog is told to close first and the template manager opens from a posted message,
        // after this click handler has returned. The message captures the owner instead of this,
        // because the dialog may be gone by then, and checks it for null.
        WindowClosing::exitEnclosingDialog (*this, 0);
        juce::MessageManager::callAsync ([main = owner]
        {
            if (main != nullptr)
                main->showTemplateManagementDialog();
        });
    };

    // Comes last because setSize triggers resized(), which needs the templates and the set-up
    // children.
    setSize (kWidth, heightFor ((int) templates.size()));
}

AddTrackDialogContent::~AddTrackDialogContent()
{
    // JUCE requires that a look-and-feel is no longer in use when it is deleted, so it is detached
    // before the members are destroyed.
    setLookAndFeel (nullptr);
}

// Must match the steps in resized(). The 36 px between 404 and 368 are the heading (20) and the
// gaps around the list (6 and 10). Two templates give 404 + 2 * kRowHeight; five give the height
// for three, and the list scrolls.
int AddTrackDialogContent::heightFor (int templateCount)
{
    return templateCount > 0 ? 404 + juce::jmin (templateCount, kVisibleRows) * kRowHeight : 368;
}

//==============================================================================
void AddTrackDialogContent::runGuarded (const std::function<void()>& action, const char* failureEn, const char* failureJa,
                                        const char* unexpectedEn, const char* unexpectedJa)
{
    juce::String message;
    try
    {
        // Runs before runGuarded returns, so an action may capture local variables and this. A
        // normal return skips the message box below.
        action();
        return;
    }
    catch (const std::exception& error)
    {
        // The callers' failure texts end in a blank line, which sets the exception's own text
        // apart.
        message = L10n::text (failureEn, failureJa) + error.what();
    }
    catch (...)
    {
        message = L10n::text (unexpectedEn, unexpectedJa);
    }
    // Returns at once without waiting for an answer. The actions close the dialog as their last
    // step, so after a failure before that step it stays open and the user can try again.
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon,
                                            L10n::text ("Track Add Error", "トラック追加エラー"), message, {}, this);
}

void AddTrackDialogContent::addTrackAndClose (bool plugInCard)
{
    runGuarded ([this, plugInCard]
    {
        // With the owner gone nothing is added and the dialog stays open.
        if (owner == nullptr)
            return;
        auto& project = owner->getProject();
        if (plugInCard)
        {
            // The track is made when a plug-in is chosen, so that a cancelled choice leaves nothing.
            WindowClosing::exitEnclosingDialog (*this, 1);
            juce::MessageManager::callAsync ([main = owner]
            {
                // Passes the index one past the last track, such as 3 in a project with three
                // tracks. The count is read when the message runs, not when the card is clicked.
                if (main != nullptr)
                    main->showChangeInstrumentDialog ((int) main->getProject().tracks.size(), true);
            });
            return;
        }

        // The name counts the tracks of the active tab, while the selection uses the index in the
        // whole project. With 2 tracks in the tab and 7 in the project, the new track is called
        // "Synth 3" and index 7 is selected.
        const auto count = (int) project.getActiveTabTrackIndices().size();
        owner->addTrack (L10n::text ("Synth ", "シンセ ") + juce::String (count + 1), "melody", "Built-in Synth");
        const auto last = (int) project.tracks.size() - 1;
        // Guards against an empty project, where the index would be -1.
        if (last >= 0)
            owner->setSelectedTrackIndex (last);
        WindowClosing::exitEnclosingDialog (*this, 1);
    },
    "Could not add the track.\n\n", "トラックを追加できませんでした。\n\n",
    "An unexpected error prevented adding the track.", "予期しないエラーにより、トラックを追加できませんでした。");
}

void AddTrackDialogContent::addTrackFromTemplate (int row)
{
    // Also rejects the -1 that JUCE passes for Return when no row is selected.
    if (row < 0 || row >= (int) templates.size())
        return;

    runGuarded ([this, row]
    {
        if (owner == nullptr)
            return;
        const auto& chosen = templates[(size_t) row];
        auto& project = owner->getProject();
        const auto count = (int) project.getActiveTabTrackIndices().size();
        // A template without a name falls back to a numbered one: with four tracks in the active
        // tab, "Track 5".
        const auto name = chosen.name.isNotEmpty() ? chosen.name : "Track " + juce::String (count + 1);

        // The new track's undo snapshot (taken by addTrack) covers the template's instrument too.
        owner->addTrack (name, InstrumentAssignment::roleFor (chosen.toMusicInstrument()), "Built-in Synth");
        if (! project.tracks.empty())
        {
            const auto last = (int) project.tracks.size() - 1;
            const auto instrument = chosen.toMusicInstrument();
            // addTrack was given the built-in synth as a starting point; the template's instrument
            // now replaces it on the last track, which is taken to be the one just added.
            project.tracks.back().instrument = instrument;
            owner->setSelectedTrackIndex (last);
            // A template with any kind other than the built-in one needs hosting, so it is
            // switched on if it was off. It is not switched off again for built-in templates.
            if (instrument.kind != MusicInstrument::kBuiltInKind && ! owner->isPluginHostingEnabled())
                owner->setPluginHostingEnabled (true);
            // The instrument was written straight into the project, so the owner has to be told;
            // this follows all the edits so that it sees the final state.
            owner->projectChanged();
        }

        WindowClosing::exitEnclosingDialog (*this, 1);
    },
    "Could not add the track from the template.\n\n", "テンプレートからトラックを追加できませんでした。\n\n",
    "An unexpected error prevented adding the track from the template.",
    "予期しないエラーにより、テンプレートからトラックを追加できませんでした。");
}

//==============================================================================
void AddTrackDialogContent::paint (juce::Graphics& g)
{
    g.fillAll (Theme::bgDarker);
    g.setColour (juce::Colours::white.withAlpha (0.08f));
    g.drawRoundedRectangle (getLocalBounds().toFloat().reduced (10.0f), 8.0f, 1.0f);

    if (hasTemplates && templateList.isVisible())
    {
        // Painted by the parent and so behind the list. The extra 2 px above and below let the
        // rounded well show past the list's own edges.
        const auto well = templateList.getBounds().toFloat().expanded (0.0f, 2.0f);
        g.setColour (Theme::bgDarkest);
        g.fillRoundedRectangle (well, 7.0f);
        g.setColour (juce::Colours::white.withAlpha (0.08f));
        g.drawRoundedRectangle (well, 7.0f, 1.0f);
    }
}

void AddTrackDialogContent::resized()
{
    const auto inset = getLocalBounds().reduced (20, 16);
    auto area = inset;
    // Each call cuts a strip off the top of what is left, so the order of the calls is the layout,
    // and a call whose result is ignored is a gap. When space runs out the later strips shrink to
    // zero height.
    const auto take = [&area] (int height) { return area.removeFromTop (juce::jmin (height, area.getHeight())); };

    title.setBounds (take (34));
    take (5);
    subtitle.setBounds (take (24));
    take (16);
    pluginCard.setBounds (take (68));
    take (10);
    builtInCard.setBounds (take (62));
    take (14);
    if (hasTemplates)
    {
        templatesHeading.setBounds (take (20));
        take (6);
        // Sized to the rows there are, up to three: two templates give two rows with no empty
        // space below them.
        templateList.setBounds (take (juce::jmin ((int) templates.size(), kVisibleRows) * kRowHeight));
        take (10);
    }
    manageButton.setBounds (take (38));
    take (10);

    const auto cancelWidth = juce::jmin (126, inset.getWidth());
    // Pinned to the bottom right corner instead of following the strips above. At the height from
    // heightFor this leaves 25 px below the Manage button: the 10 px gap plus 15 spare.
    cancelButton.setBounds (inset.getRight() - cancelWidth, inset.getBottom() - 40, cancelWidth, 40);
}

//==============================================================================
int AddTrackDialogContent::getNumRows()
{
    return (int) templates.size();
}

void AddTrackDialogContent::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    // JUCE may ask for rows beyond the last one while filling the visible area, so the index is
    // checked before the lookup.
    if (row < 0 || row >= (int) templates.size())
        return;
    const auto& entry = templates[(size_t) row];

    TemplateRows::paintBackground (g, row, width, height, selected);
    TemplateRows::paintCategoryPill (g, entry.category, height);

    g.setColour (juce::Colour (0xfff2f2f7));
    g.setFont (Theme::fontOptions (15.0f, 1));
    // Name and detail share the column from x 86, and width - 94 leaves 8 px free on the right.
    // The name covers y 6 to 26 and the detail 29 to 46, so kRowHeight must not fall below 46.
    g.drawText (entry.name, 86, 6, width - 94, 20, juce::Justification::centredLeft, true);

    // Without a detail line the name keeps its place near the top and is not centred in the row.
    if (const auto detail = TemplateRows::detailLine (entry, false); detail.isNotEmpty())
    {
        g.setColour (juce::Colour (0xff8e8e93));
        g.setFont (Theme::fontOptions (13.0f));
        g.drawText (detail, 86, 29, width - 94, 17, juce::Justification::centredLeft, true);
    }
}

void AddTrackDialogContent::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    addTrackFromTemplate (row);
}

void AddTrackDialogContent::returnKeyPressed (int row)
{
    // Same path as a double click; the row may be -1 here, which addTrackFromTemplate ignores.
    addTrackFromTemplate (row);
}
