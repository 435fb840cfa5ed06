#include "PathClippingRenderer.h"

void PathClippingRenderer::fillPath (const juce::Path& path, const juce::AffineTransform& transform)
{
    using Region = juce::RenderingHelpers::ClipRegions<juce::RenderingHelpers::SoftwareRendererSavedState>::RectangleListRegion;
    const auto& state = *stack;

    // Reduced only where that is cheap and exact: a clip of plain rectangles (an edge-table clip
    // would be copied whole) and a drawing moved by whole pixels, so that the path's bounds map
    // onto the same pixels. The margin of a pixel keeps every edge the framework rounds within it.
    const auto reach = path.getBoundsTransformed (transform).getSmallestIntegerContainer().expanded (1);
    if (state.clip == nullptr || ! state.transform.isOnlyTranslated || dynamic_cast<const Region*> (state.clip.get()) == nullptr
        || getClipBounds().getHeight() <= reach.getHeight())
    {
        juce::LowLevelGraphicsSoftwareRenderer::fillPath (path, transform);
        return;
    }

    saveState();
    if (clipToRectangle (reach))
        juce::LowLevelGraphicsSoftwareRenderer::fillPath (path, transform);
    restoreState();
}

void PathClippingRenderer::drawLine (const juce::Line<float>& line)
{
    // The framework's own line: a path one pixel wide.
    juce::Path path;
    path.addLineSegment (line, 1.0f);
    fillPath (path, {});
}

std::unique_ptr<juce::LowLevelGraphicsContext> PathClippingLookAndFeel::createGraphicsContext (const juce::Image& imageToRenderOn,
                                                                                                juce::Point<int> origin,
                                                                                                const juce::RectangleList<int>& initialClip)
{
    return std::make_unique<PathClippingRenderer> (imageToRenderOn, origin, initialClip);
}
