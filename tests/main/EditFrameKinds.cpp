/*
 * Joins the edit kinds of nine groups into one list, group by group, keeping each group's own
 * order.
 */
#include "main/EditFrameKinds.h"

std::vector<EditFrameWalk::Kind> EditFrameKinds::all()
{
    std::vector<EditFrameWalk::Kind> kinds;
    for (auto group : { arrangement(), trackHeaders(), pianoRoll(), quantizeBesideTouchingClips(), drumSequencer(), mixing(), choosers(), tabs(), assistant() })
        kinds.insert (kinds.end(), group.begin(), group.end());
    return kinds;
}
