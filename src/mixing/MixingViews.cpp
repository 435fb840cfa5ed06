#include "main/UiViews.h"

namespace MixingViews
{
    std::vector<UiView> views()
    {
        return {};
    }
}
