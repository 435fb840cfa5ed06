#include "main/UiViews.h"

#include "main/MainComponent.h"

namespace SettingsViews
{
    std::vector<UiView> views()
    {
        return {
            { "settings", "song", [] (MainComponent& main) { main.showSettingsDialog (0, {}); } },
            { "shortcuts", "song", [] (MainComponent& main) { main.showShortcutList(); } },
        };
    }
}
