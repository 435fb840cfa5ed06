#pragma once

#include <juce_graphics/juce_graphics.h>

#include <mutex>
#include <unordered_map>

/** A face that draws each character with its primary face, or with a second face where the
    primary lacks it. JUCE 7's FreeType faces draw a missing character as their box glyph and never
    reach the framework's fallback font, so symbols the embedded interface face lacks (such as
    ✕ ☰ ➤ ✦) would show as boxes. Glyph numbers are character codes, as in both faces. It keeps the
    primary face's name, style and metrics. Any thread. */
class GlyphFallbackTypeface : public juce::Typeface
{
public:
    GlyphFallbackTypeface (juce::Typeface::Ptr primary, juce::Typeface::Ptr secondary);

    float getAscent() const override;
    float getDescent() const override;
    float getHeightToPointsFactor() const override;
    float getStringWidth (const juce::String& text) override;
    void getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets) override;
    bool getOutlineForGlyph (int glyphNumber, juce::Path& path) override;
    juce::EdgeTable* getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform, float fontHeight) override;

    /** The face that draws `character`: the primary one unless it lacks it and the second holds it. */
    juce::Typeface& faceFor (juce::juce_wchar character);

private:
    /** True when `face` has a glyph of its own for the character (not its box glyph). */
    static bool holds (juce::Typeface& face, const juce::String& boxOutline, juce::juce_wchar character);

    juce::Typeface::Ptr primary, secondary;
    juce::String primaryBox, secondaryBox;
    std::mutex cacheLock;
    std::unordered_map<juce::juce_wchar, bool> usesSecondary;
};
