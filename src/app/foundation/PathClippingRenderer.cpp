#include "app/foundation/PathClippingRenderer.h"

void PathClippingRenderer::fillPath (const juce::Path& path, const juce::AffineTransform& transform)
{
    using Regions = juce::RenderingHelpers::ClipRegions<juce::RenderingHelpers::SoftwareRendererSavedState>;
    auto& state = *stack;
    if (state.clip == nullptr)
        return;

    // As the framework fills a path, except for the rows of its edge table: the framework's span
    // the whole clip, these only the path's (and a row either side). The columns stay the clip's,
    // since the edge table moves an edge beyond its sides onto its last pixel.
    const auto deviceTransform = state.transform.getTransformWith (transform);
    const auto clipBounds = state.clip->getClipBounds();
    const auto pathBounds = path.getBoundsTransformed (deviceTransform).getSmallestIntegerContainer();
    if (! pathBounds.intersects (clipBounds))
        return;

    const auto rows = juce::Rectangle<int>::leftTopRightBottom (clipBounds.getX(), juce::jmax (clipBounds.getY(), pathBounds.getY() - 1),
                                                                clipBounds.getRight(), juce::jmin (clipBounds.getBottom(), pathBounds.getBottom() + 1));
    state.fillShape (*new Regions::EdgeTableRegion (rows, path, deviceTransform), false);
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
