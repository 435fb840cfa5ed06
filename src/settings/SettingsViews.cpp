#include "main/UiViews.h"

namespace SettingsViews
{
    std::vector<UiView> views()
    {
        return {};
    }
}
