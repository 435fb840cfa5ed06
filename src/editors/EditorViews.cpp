#include "main/UiViews.h"

namespace EditorViews
{
    std::vector<UiView> views()
    {
        return {};
    }
}
