#include "main/FileChooserBox.h"

#include "app/foundation/Theme.h"

namespace
{
    /** The box's one-line file name field: the browser's own text editor (the folder box's editor
        exists only while it is being typed into). */
    juce::TextEditor* fileNameFieldOf (juce::FileBrowserComponent& browser)
    {
        for (auto* child : browser.getChildren())
            if (auto* field = dynamic_cast<juce::TextEditor*> (child))
                return field;
        return nullptr;
    }
}

int FileChooserBox::browserFlags (bool saving, bool several)
{
    using Browser = juce::FileBrowserComponent;
    return Browser::canSelectFiles | (saving ? Browser::saveMode | Browser::warnAboutOverwriting : Browser::openMode)
         | (several ? Browser::canSelectMultipleItems : 0);
}

FileChooserBox::FileChooserBox (const juce::String& title, const juce::File& initialFile, const juce::String& patterns,
                                const juce::String& patternsDescription, bool saving, bool several)
    : filter (patterns, "*", patternsDescription),
      browser (browserFlags (saving, several), initialFile, &filter, nullptr),
      severalNames (several && fileNameFieldOf (browser) != nullptr ? std::make_unique<SeveralFileNames> (browser, *fileNameFieldOf (browser)) : nullptr),
      box (title, {}, browser, saving, Theme::bgPanel)
{
    if (severalNames != nullptr)
        severalNames->watchOpenButtonOf (box);
    // Whoever focuses the box (its opening, the window manager's activation) reaches the name
    // field first: the window itself takes no keys, and the field leads the focus order.
    box.setWantsKeyboardFocus (false);
    if (auto* field = fileNameFieldOf (browser))
    {
        field->setExplicitFocusOrder (1);
        // The selection is made here once, so focusing keeps the extension out of it.
        field->setSelectAllWhenFocused (false);
        const auto name = field->getText();
        const auto extension = name.lastIndexOfChar ('.');
        field->setHighlightedRegion ({ 0, extension > 0 ? extension : name.length() });
        nameFieldKeeper = std::make_unique<KeyboardFocusKeeper> (*field);
        // The field keeps Escape from the Cancel button's shortcut: there it closes the box as
        // the button does (hiding it ends its modal state with no file chosen).
        field->onEscapeKey = [this] { box.setVisible (false); };
        // A whole path typed to a file: the framework's Return only goes to the file's folder and
        // leaves its name in the field. The name then answers the box, as a second Return would.
        field->onReturnKey = [field, returnOfTheFramework = field->onReturnKey]
        {
            const auto wholePath = field->getText().containsChar (juce::File::getSeparatorChar());
            returnOfTheFramework();
            if (wholePath && field->getText().isNotEmpty() && ! field->getText().containsChar (juce::File::getSeparatorChar()))
                returnOfTheFramework();
        };
    }
    box.addComponentListener (this);
}

FileChooserBox::~FileChooserBox()
{
    *alive = false;
    box.removeComponentListener (this);
    box.exitModalState (0);
}

juce::File FileChooserBox::runModally()
{
    if (! box.show())
        return {};
    return browser.getSelectedFile (0);
}

void FileChooserBox::launch (std::function<void (const juce::File&)> onChosen)
{
    show ([this, onChosen = std::move (onChosen)] (bool chosen) { onChosen (chosen ? browser.getSelectedFile (0) : juce::File()); });
}

void FileChooserBox::launchForSeveral (std::function<void (const juce::Array<juce::File>&)> onChosen)
{
    show ([this, onChosen = std::move (onChosen)] (bool chosen)
    {
        onChosen (chosen && severalNames != nullptr ? severalNames->chosen() : juce::Array<juce::File>());
    });
}

void FileChooserBox::show (std::function<void (bool)> onAnswer)
{
    box.centreWithDefaultSize (nullptr);
    box.enterModalState (true, juce::ModalCallbackFunction::create ([this, flag = alive, onAnswer = std::move (onAnswer)] (int result)
    {
        if (! *flag)
            return;
        box.setVisible (false);
        onAnswer (result != 0);
    }));
}

void FileChooserBox::componentBroughtToFront (juce::Component&)
{
    // A window manager maps the box a moment after it is shown and may leave the keys where they
    // were: the box asks to be activated once it is mapped, and its activation focuses the field.
    auto* peer = box.getPeer();
    if (activationAsked || peer == nullptr || peer->isFocused())
        return;
    activationAsked = true;
    box.toFront (true);
}
