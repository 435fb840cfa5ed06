/*
 * Asks for one project path and blocks until it is answered, with the platform's dialog where
 * available and FileChooserBox otherwise. Both filter on *.tesk.
 */
#include "main/ProjectFileChooser.h"

#include "app/foundation/L10n.h"
#include "main/FileChooserBox.h"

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
            // The true asks before an existing file is replaced. A cancelled dialog falls through
            // to an empty File.
            if (request.saving ? chooser.browseForFileToSave (true) : chooser.browseForFileToOpen())
                return chooser.getResult();
            return {};
        }

        FileChooserBox box (title, request.initialFile, "*.tesk", L10n::text ("Songs", "曲"), request.saving);
        return box.runModally();
    }
}
