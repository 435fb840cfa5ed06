#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The framework's software renderer, except that a path's edge table covers only the rows the
    path reaches. The framework's is as tall as the whole clip: a small rounded rectangle in a tall
    component cost an edge table of the component's height (often over 100 KB, allocated, cleared
    and freed for each shape). The pixels are the same. */
class PathClippingRenderer : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    using juce::LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;

    void fillPath (const juce::Path&, const juce::AffineTransform&) override;
    void drawLine (const juce::Line<float>&) override;
};

/** The framework's look, painting its windows with PathClippingRenderer: the base of the program's
    own looks, and the look of windows where no other is set. */
class PathClippingLookAndFeel : public juce::LookAndFeel_V4
{
public:
    std::unique_ptr<juce::LowLevelGraphicsContext> createGraphicsContext (const juce::Image& imageToRenderOn, juce::Point<int> origin,
                                                                          const juce::RectangleList<int>& initialClip) override;
};
