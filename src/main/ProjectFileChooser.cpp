#include "main/ProjectFileChooser.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ProjectFileChooser
{
    juce::File chooseWithSystemDialog (const ProjectManager::ChooserRequest& request)
    {
        juce::FileChooser chooser (request.title, request.initialFile, "*.tesk", true);
        if (request.saving ? chooser.browseForFileToSave (true) : chooser.browseForFileToOpen())
            return chooser.getResult();
        return {};
    }
}
