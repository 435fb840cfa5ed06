/*
 * Edits the main component's template library through a list, four buttons and an alert window
 * used as a form. Rows are not copied here: the list asks this object, as its model, and each
 * answer reads the library afresh, so a template's index in the library is its row number. The
 * form and the delete question answer later through callbacks, which first check that this
 * component still exists. A confirmed change goes to the library, is saved, and ends in
 * updateInfo(), which brings the list and buttons back in step.
 */
#include "main/TemplateManageContent.h"

#include "app/foundation/L10n.h"
#include "app/foundation/Theme.h"
#include "main/MainComponent.h"
#include "main/TemplateRows.h"
#include "main/TextPrompt.h"
#include "main/WindowClosing.h"

#include <iterator>

namespace
{
    // Upper limit for a program number typed into the form: 20000 is stored as 16383.
    constexpr int kMaxProgramIndex = 16383;

    void setUpButton (juce::TextButton& button, const char* id, const juce::String& text, DialogLookAndFeel::Style style,
                      juce::Colour background, juce::Colour textColour)
    {
        button.setComponentID (id);
        button.setButtonText (text);
        DialogLookAndFeel::setStyle (button, style);
        button.setColour (juce::TextButton::buttonColourId, background);
        button.setColour (juce::TextButton::textColourOffId, textColour);
    }

    /** Shows `value` in the combo box. A value that is not among the choices shows `fallback`,
        or, without a fallback, is offered as one more choice so that saving keeps it. */
    void selectChoice (juce::ComboBox& box, const juce::String& value, const juce::String& fallback)
    {
        // The comparison is exact, so a value differing only in case counts as not among the
        // choices.
        for (int i = 0; i < box.getNumItems(); ++i)
        {
            if (box.getItemText (i) == value)
            {
                box.setSelectedItemIndex (i, juce::dontSendNotification);
                return;
            }
        }

        if (fallback.isNotEmpty())
        {
            // Recurses once at most, since the inner call gets no fallback. An unknown category
            // "choir" with fallback "other" thus ends up selecting "other".
            selectChoice (box, fallback, {});
        }
        else if (value.isNotEmpty())
        {
            // Item ids must be unique and not 0, which ComboBox keeps for "nothing selected". The
            // form numbers its choices from 1, so a fourth format gets id 4.
            box.addItem (value, box.getNumItems() + 1);
            box.setSelectedItemIndex (box.getNumItems() - 1, juce::dontSendNotification);
        }
    }
}

TemplateManageContent::TemplateManageContent (MainComponent& main) : owner (&main)
{
    // Set before the children are added, so that they inherit it. The component only refers to
    // `look`, which the destructor has to detach.
    setLookAndFeel (&look);

    titleLabel.setText (L10n::text ("Instrument Templates", "インストゥルメントテンプレート"), juce::dontSendNotification);
    titleLabel.setFont (Theme::fontOptions (22.0f, 1));
    titleLabel.setColour (juce::Label::textColourId, juce::Colour (0xfff0f0f0));
    addAndMakeVisible (titleLabel);

    infoLabel.setComponentID ("info");
    infoLabel.setFont (Theme::fontOptions (13.0f));
    infoLabel.setColour (juce::Label::textColourId, juce::Colour (0xff8e8e93));
    addAndMakeVisible (infoLabel);

    list.setComponentID ("list");
    // The list calls back into getNumRows() from here on, which works because `owner` is already
    // set by the initialiser list.
    list.setModel (this);
    list.setRowHeight (kRowHeight);
    list.setColour (juce::ListBox::backgroundColourId, juce::Colour (0xff111113));
    list.setColour (juce::ListBox::outlineColourId, juce::Colour (0xff3a3a3c));
    addAndMakeVisible (list);

    setUpButton (addButton, "add", L10n::text ("Add", "追加"), DialogLookAndFeel::Style::primary, Theme::buttonPrimaryBg,
                 Theme::buttonPrimaryText);
    addButton.setColour (juce::TextButton::textColourOnId, Theme::buttonPrimaryText);
    setUpButton (editButton, "edit", L10n::text ("Edit", "編集"), DialogLookAndFeel::Style::secondary, Theme::bgPanel,
                 Theme::textPrimary);
    setUpButton (deleteButton, "delete", L10n::text ("Delete", "削除"), DialogLookAndFeel::Style::secondary, Theme::bgSection,
                 juce::Colour (0xffffcccc));
    setUpButton (closeButton, "close", L10n::text ("Close", "閉じる"), DialogLookAndFeel::Style::neutral, juce::Colour (0xff292d35),
                 juce::Colour (0xffa4a4ab));
    for (auto* button : { &addButton, &editButton, &deleteButton, &closeButton })
        addAndMakeVisible (button);

    // -1 is never a valid index, so this opens an empty form.
    addButton.onClick = [this] { showAddEditForm (-1); };
    // With no row selected the list returns -1, which would open the form for a new template; the
    // button is disabled in that case.
    editButton.onClick = [this] { showAddEditForm (list.getSelectedRow()); };
    deleteButton.onClick = [this] { deleteSelected(); };
    closeButton.onClick = [this] { WindowClosing::exitEnclosingDialog (*this, 0); };

    // Sizing triggers resized(), so the children are laid out here, after all of them have been
    // added.
    setSize (kWidth, kHeight);
    // Fills in the count and, as no row is selected yet, disables the edit and delete buttons.
    updateInfo();
}

TemplateManageContent::~TemplateManageContent()
{
    // `look` is a member and is destroyed before the Component base class, which must not be left
    // referring to it.
    setLookAndFeel (nullptr);
}

InstrumentTemplateManager* TemplateManageContent::library() const
{
    // The SafePointer turns null when the main component is deleted, so the result is fetched anew
    // for each use and not kept.
    return owner != nullptr ? &owner->getTemplateManager() : nullptr;
}

// True also means that library() is not null, so callers use the library without a further check
// after it. Both ends are tested: with 5 templates, -1 and 5 are refused.
bool TemplateManageContent::isTemplateIndex (int index) const
{
    const auto* manager = library();
    return manager != nullptr && index >= 0 && index < (int) manager->getTemplates().size();
}

void TemplateManageContent::updateInfo()
{
    const auto count = library() != nullptr ? (int) library()->getTemplates().size() : 0;
    infoLabel.setText (juce::String (count) + L10n::text (" templates", " 件のテンプレート"), juce::dontSendNotification);
    // Makes the list read the number of rows again and drop a selection past the end, so it has to
    // run before the selected row is checked below.
    list.updateContent();
    // An edit leaves the number of rows unchanged, so the rows are redrawn explicitly to show the
    // new texts.
    list.repaint();

    // Deleting a row in the middle leaves the same row number selected, now holding the next
    // template, and the buttons stay enabled. Deleting the last row clears the selection and
    // disables them.
    const bool valid = isTemplateIndex (list.getSelectedRow());
    editButton.setEnabled (valid);
    deleteButton.setEnabled (valid);
}

//==============================================================================
void TemplateManageContent::showAddEditForm (int index)
{
    const bool editing = isTemplateIndex (index);
    // A copy, so the form is filled from values that do not depend on the library's list; a new
    // template starts from the default values.
    const auto existing = editing ? library()->getTemplates()[(size_t) index] : InstrumentTemplate();

    auto* form = new juce::AlertWindow (editing ? L10n::text ("Edit Template", "テンプレートを編集")
                                                : L10n::text ("Add Template", "テンプレートを追加"),
                                        {}, juce::MessageBoxIconType::NoIcon, this);
    form->addTextEditor ("name", existing.name, L10n::text ("Name (for example: Violin, Celli, Grand Piano):",
                                                            "名前（例: Violin, Celli, Grand Piano）:"));
    form->addComboBox ("category", juce::StringArray (TemplateRows::kCategories, (int) std::size (TemplateRows::kCategories)),
                       L10n::text ("Category:", "カテゴリ:"));
    form->addTextEditor ("pluginId", existing.pluginId, L10n::text ("Plugin ID / DLL path:", "プラグインID / DLLパス:"));
    form->addComboBox ("pluginFormat", juce::StringArray (TemplateRows::kFormats, (int) std::size (TemplateRows::kFormats)),
                       L10n::text ("Plugin format:", "プラグイン形式:"));
    form->addTextEditor ("programName", existing.pluginProgramName, L10n::text ("Program name:", "プログラム名:"));
    // An unset number shows as an empty field, which applyForm() reads back as -1, so an untouched
    // field stays unset.
    form->addTextEditor ("programIndex", existing.pluginProgramIndex >= 0 ? juce::String (existing.pluginProgramIndex) : juce::String(),
                         L10n::text ("Program number (-1 = unset):", "プログラム番号（-1 = 未設定）:"));
    TextPrompt::addConfirmButtons (*form);

    // For a new template the boxes keep the form's initial choice, the first entry of each list:
    // "strings" and "vst3".
    if (editing)
    {
        // A category outside the list shows (and is saved as) "other"; a format outside the list
        // stays what it was.
        selectChoice (*form->getComboBoxComponent ("category"), existing.category, "other");
        selectChoice (*form->getComboBoxComponent ("pluginFormat"), existing.pluginFormat, {});
    }

    // The callback can run long after this method has returned, when the window or the form may be
    // gone, hence the two SafePointers. An invalid index is captured as -1, which applyForm()
    // takes to mean a new template. A result of 0 means the form was cancelled.
    TextPrompt::show (*form, juce::ModalCallbackFunction::create (
        [safeThis = juce::Component::SafePointer<TemplateManageContent> (this),
         safeForm = juce::Component::SafePointer<juce::AlertWindow> (form), index = editing ? index : -1] (int result)
        {
            if (safeThis != nullptr && safeForm != nullptr && result != 0)
                safeThis->applyForm (*safeForm, index);
        }));
}

void TemplateManageContent::applyForm (juce::AlertWindow& form, int index)
{
    auto* manager = library();
    // Trimmed before the check, so a name of spaces counts as empty.
    const auto name = form.getTextEditorContents ("name").trim();
    if (manager == nullptr || name.isEmpty())
        return;

    InstrumentTemplate edited;
    edited.name = name;
    auto* category = form.getComboBoxComponent ("category");
    edited.category = category != nullptr ? category->getText() : juce::String ("other");
    edited.pluginId = form.getTextEditorContents ("pluginId").trim();
    auto* format = form.getComboBoxComponent ("pluginFormat");
    edited.pluginFormat = format != nullptr ? format->getText() : juce::String ("vst3");
    edited.pluginProgramName = form.getTextEditorContents ("programName").trim();
    // Trimmed first, so a field of spaces is unset too. "-5" becomes -1, and text that does not
    // start with a number reads as 0.
    const auto program = form.getTextEditorContents ("programIndex").trim();
    // Held as the library file holds it: any negative number means unset.
    edited.pluginProgramIndex = program.isEmpty() ? -1 : juce::jlimit (-1, kMaxProgramIndex, program.getIntValue());

    // `index` is -1 for a new template, which the library appends; otherwise the template at that
    // place is replaced by the values just read.
    if (index >= 0)
        manager->updateTemplate (index, edited);
    else
        manager->addTemplate (edited);
    // Saved before the display is refreshed, straight after each confirmed change; closing the
    // window has nothing left to save.
    manager->saveToAppData();
    updateInfo();
}

void TemplateManageContent::deleteSelected()
{
    const auto row = list.getSelectedRow();
    if (! isTemplateIndex (row))
        return;

    // Copied for the question's text only; what gets deleted is decided by the row number.
    const auto name = library()->getTemplates()[(size_t) row].name;
    // Returns at once because a callback is given; the deletion itself happens in that callback,
    // with 0 for Cancel.
    juce::AlertWindow::showOkCancelBox (
        juce::MessageBoxIconType::QuestionIcon, L10n::text ("Delete Template", "テンプレートを削除"),
        L10n::isJapanese() ? "テンプレート「" + name + "」を削除しますか？" : "Delete template \"" + name + "\"?",
        L10n::text ("Delete", "削除"), L10n::text ("Cancel", "キャンセル"), this,
        juce::ModalCallbackFunction::create ([safeThis = juce::Component::SafePointer<TemplateManageContent> (this), row] (int result)
        {
            // The row is checked again because the library may have become shorter, or its owner
            // may have gone, while the question was open. Past this line library() is not null.
            if (safeThis == nullptr || result == 0 || ! safeThis->isTemplateIndex (row))
                return;
            safeThis->library()->removeTemplate (row);
            safeThis->library()->saveToAppData();
            safeThis->updateInfo();
        }));
}

//==============================================================================
void TemplateManageContent::paint (juce::Graphics& g)
{
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff151719), 0.0f, 0.0f,
                                             juce::Colour (0xff1f1f21), 0.0f, (float) getHeight(), false));
    g.fillAll();
    g.setColour (juce::Colour (0xff2f2f32).withMultipliedAlpha (0.75f));
    g.drawRoundedRectangle (getLocalBounds().toFloat().reduced (10.0f), 8.0f, 1.0f);

    // resized() leaves 4 pixels free above and below the list; the well reaches 2 of them into
    // each gap, so its rounded edge shows around the rows.
    const auto well = list.getBounds().toFloat().expanded (0.0f, 2.0f);
    g.setColour (juce::Colour (0xff141719));
    g.fillRoundedRectangle (well, 7.0f);
    g.setColour (juce::Colour (0xff3e3e42));
    g.drawRoundedRectangle (well, 7.0f, 1.0f);
}

void TemplateManageContent::resized()
{
    auto area = getLocalBounds().reduced (22, 16);
    // Cuts a strip off the top of `area`, which it changes by reference; a call whose result is
    // not used just leaves a gap.
    const auto top = [&area] (int height) { return area.removeFromTop (juce::jmin (height, area.getHeight())); };

    titleLabel.setBounds (top (34));
    top (5);
    infoLabel.setBounds (top (20));
    top (10);

    // Taken before the list, which gets the rest. At 720 x 540 the headings use 69 of the 508
    // pixels and the buttons 48; less the 4-pixel gaps, the list is 383 high, almost seven rows of
    // 56.
    auto buttons = area.removeFromBottom (juce::jmin (48, area.getHeight()));
    buttons = buttons.withHeight (juce::jmin (42, buttons.getHeight()));
    // Close takes its place at the right first, so in a narrow window the buttons on the left are
    // the ones cut short.
    closeButton.setBounds (buttons.removeFromRight (juce::jmin (110, buttons.getWidth())));
    const auto take = [&buttons] (int width) { return buttons.removeFromLeft (juce::jmin (width, buttons.getWidth())); };
    addButton.setBounds (take (96));
    take (8);
    editButton.setBounds (take (96));
    take (8);
    deleteButton.setBounds (take (96));

    list.setBounds (area.reduced (0, 4));
}

//==============================================================================
int TemplateManageContent::getNumRows()
{
    return library() != nullptr ? (int) library()->getTemplates().size() : 0;
}

void TemplateManageContent::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    // A ListBox may also ask for rows beyond the last one, to paint the empty space below; those
    // are left blank.
    if (! isTemplateIndex (row))
        return;
    const auto& entry = library()->getTemplates()[(size_t) row];

    TemplateRows::paintBackground (g, row, width, height, selected);
    TemplateRows::paintCategoryPill (g, entry.category, height);

    g.setColour (juce::Colour (0xfff2f2f7));
    g.setFont (Theme::fontOptions (16.0f, 1));
    g.drawText (entry.name, 86, 8, width - 94, 22, juce::Justification::centredLeft, true);

    g.setColour (juce::Colour (0xff8e8e93));
    g.setFont (Theme::fontOptions (13.0f));
    g.drawText (TemplateRows::detailLine (entry, true), 86, 34, width - 94, 16, juce::Justification::centredLeft, true);
}

void TemplateManageContent::selectedRowsChanged (int lastRowSelected)
{
    // Called by the list with -1 when the selection is cleared, which disables both buttons.
    const bool valid = isTemplateIndex (lastRowSelected);
    editButton.setEnabled (valid);
    deleteButton.setEnabled (valid);
}

void TemplateManageContent::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    // The clicked row is passed on directly, so this does not depend on the selection.
    showAddEditForm (row);
}
