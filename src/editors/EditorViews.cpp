/*
 * Lists named views of the timeline, each with a function that brings the main component into the
 * state to be shown. The functions share a helper that sets both zoom values and refreshes the
 * timeline, so a view does not depend on the zoom the one before it left.
 */
#include "main/UiViews.h"

#include "editors/TimelineComponent.h"
#include "editors/TimelineGeometry.h"
#include "main/MainComponent.h"

namespace EditorViews
{
    namespace
    {
        /** The timeline at a zoom, scrolled to the start. */
        TimelineComponent& timelineAt (MainComponent& main, float pixelsPerTick, int trackHeight)
        {
            auto& timeline = *main.getTimeline();
            // The zoom is held outside the timeline object, so it is written first and the sliders
            // and content are brought in line after it.
            g_timelinePixelsPerTick = pixelsPerTick;
            g_timelineTrackHeight = trackHeight;
            timeline.syncZoomSlider();
            timeline.syncVZoomSlider();
            timeline.refresh();
            return timeline;
        }

        TimelineComponent& timelineAtStartZoom (MainComponent& main)
        {
            return timelineAt (main, TimelineGeometry::kStartPixelsPerTick, TimelineGeometry::kStartTrackHeight);
        }
    }

    std::vector<UiView> views()
    {
        return {
            { "timeline", "song", [] (MainComponent& main) { timelineAtStartZoom (main); } },
            { "timeline-zoomed", "song", [] (MainComponent& main) { timelineAt (main, 0.2f, 120); } },
            { "timeline-tab-menu", "song", [] (MainComponent& main) { timelineAtStartZoom (main).getTabBar().showTabContextMenu (0); } },
            { "timeline-drop", "song", [] (MainComponent& main)
              {
                  auto& timeline = timelineAtStartZoom (main);
                  // The indicator is given a track index, so visual row 2 is converted rather than
                  // passed as it is.
                  timeline.getArrangement().setDropIndicator (timeline.visualRowToTrackIndex (2), false);
              } },
        };
    }
}
