#pragma once

#include "model/ProjectManager.h"

// The desktop's own file chooser for the project manager's "Save Project" and "Open Project"
// questions; the main component installs it (the song model itself has no windows).
namespace ProjectFileChooser
{
    juce::File chooseWithSystemDialog (const ProjectManager::ChooserRequest& request);
}
