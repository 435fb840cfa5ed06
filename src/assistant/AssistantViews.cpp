#include "main/UiViews.h"

namespace AssistantViews
{
    std::vector<UiView> views()
    {
        return {};
    }
}
