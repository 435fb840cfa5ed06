#include "main/ProjectFileChooser.h"

#include "app/foundation/L10n.h"
#include "app/foundation/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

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

    /** The file name field takes the keys with the name selected (its extension left out), so the
        user can type a new name at once. */
    void focusFileName (juce::FileBrowserComponent& browser)
    {
        auto* field = fileNameFieldOf (browser);
        if (field == nullptr || ! field->isShowing())
            return;
        field->grabKeyboardFocus();
        const auto name = field->getText();
        const auto extension = name.lastIndexOfChar ('.');
        field->setHighlightedRegion ({ 0, extension > 0 ? extension : name.length() });
    }
}

namespace ProjectFileChooser
{
    juce::File chooseWithSystemDialog (const ProjectManager::ChooserRequest& request)
    {
        const auto title = request.saving ? L10n::text ("Save Project", "プロジェクトを保存")
                                          : L10n::text ("Open Project", "プロジェクトを開く");

        // The desktop's own chooser where there is one; it keeps its own keys and texts.
        if (juce::FileChooser::isPlatformDialogAvailable())
        {
            juce::FileChooser chooser (title, request.initialFile, "*.tesk", true);
            if (request.saving ? chooser.browseForFileToSave (true) : chooser.browseForFileToOpen())
                return chooser.getResult();
            return {};
        }

        using Browser = juce::FileBrowserComponent;
        const auto flags = Browser::canSelectFiles | (request.saving ? Browser::saveMode | Browser::warnAboutOverwriting
                                                                     : Browser::openMode);
        juce::WildcardFileFilter filter ("*.tesk", "*", L10n::text ("Songs", "曲"));
        Browser browser (flags, request.initialFile, &filter, nullptr);
        juce::FileChooserDialogBox box (title, {}, browser, request.saving, Theme::bgPanel);

        // Posted: the box is on the screen once its modal loop runs.
        juce::Component::SafePointer<Browser> shown (&browser);
        juce::MessageManager::callAsync ([shown]
        {
            if (shown != nullptr)
                focusFileName (*shown);
        });
        if (! box.show())
            return {};
        return browser.getSelectedFile (0);
    }
}
