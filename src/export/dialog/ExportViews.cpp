/*
 * Contributes no views: the one function returns an empty list.
 */
#include "main/UiViews.h"

namespace ExportViews
{
    std::vector<UiView> views()
    {
        return {};
    }
}
