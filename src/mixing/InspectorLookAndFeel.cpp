#include "mixing/InspectorLookAndFeel.h"

InspectorLookAndFeel& getInspectorLookAndFeel()
{
    static InspectorLookAndFeel instance;
    return instance;
}
