/*
 * Picks one of two faces for each character and passes measuring and drawing on to it. faceFor
 * makes the choice and remembers it, under a lock, so that layout and drawing agree on the face.
 * Because glyph numbers are character codes, the drawing methods can find the face again from the
 * number alone. A missing character is recognised by comparing its outline with the face's box
 * outline, taken once in the constructor.
 */
#include "app/GlyphFallbackTypeface.h"

namespace
{
    // A private-use character that neither face maps: both draw their box glyph for it.
    constexpr juce::juce_wchar kUnmappedCharacter = 0xe000;
    constexpr juce::juce_wchar kLatinEnd = 0x250;

    juce::String outlineText (juce::Typeface& face, juce::juce_wchar character)
    {
        juce::Path path;
        face.getOutlineForGlyph ((int) character, path);
        return path.toString();
    }
}

// The primary face must not be null, while the secondary may be. The base class reads the name and
// style before the pointer is moved, and the box outlines need both face members, which are
// declared ahead of them.
GlyphFallbackTypeface::GlyphFallbackTypeface (juce::Typeface::Ptr primaryFace, juce::Typeface::Ptr secondaryFace)
    : juce::Typeface (primaryFace->getName(), primaryFace->getStyle()),
      primary (std::move (primaryFace)),
      secondary (std::move (secondaryFace)),
      primaryBox (outlineText (*primary, kUnmappedCharacter)),
      secondaryBox (secondary != nullptr ? outlineText (*secondary, kUnmappedCharacter) : juce::String())
{
}

bool GlyphFallbackTypeface::holds (juce::Typeface& face, const juce::String& boxOutline, juce::juce_wchar character)
{
    juce::Path path;
    return face.getOutlineForGlyph ((int) character, path) && ! path.isEmpty() && path.toString() != boxOutline;
}

juce::Typeface& GlyphFallbackTypeface::faceFor (juce::juce_wchar character)
{
    // Blanks and controls have no outline in any face, and the embedded faces hold all of Latin
    // up to Latin Extended-B: those stay with the primary face without a look-up.
    if (secondary == nullptr || character < kLatinEnd)
        return *primary;

    // The lock also covers the outline look-ups, so each character is examined once. When neither
    // face holds it, the entry is false and the primary draws its box.
    const std::lock_guard<std::mutex> lock (cacheLock);
    auto found = usesSecondary.find (character);
    if (found == usesSecondary.end())
        found = usesSecondary.emplace (character, ! holds (*primary, primaryBox, character)
                                                      && holds (*secondary, secondaryBox, character)).first;
    return found->second ? *secondary : *primary;
}

float GlyphFallbackTypeface::getAscent() const                  { return primary->getAscent(); }
float GlyphFallbackTypeface::getDescent() const                 { return primary->getDescent(); }
float GlyphFallbackTypeface::getHeightToPointsFactor() const    { return primary->getHeightToPointsFactor(); }

float GlyphFallbackTypeface::getStringWidth (const juce::String& text)
{
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    getGlyphPositions (text, glyphs, offsets);
    return offsets.isEmpty() ? 0.0f : offsets.getLast();
}

// Gives one offset more than there are glyphs, the last being the total width that getStringWidth
// returns. It appends without clearing the arrays.
void GlyphFallbackTypeface::getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets)
{
    // Runs of characters of one face are measured together, so the faces' kerning still applies.
    xOffsets.add (0.0f);
    float x = 0.0f;
    auto p = text.getCharPointer();
    while (! p.isEmpty())
    {
        auto& face = faceFor (*p);
        auto end = p;
        // The first character always matches its own face, so every run has at least one character
        // and the outer loop moves on.
        while (! end.isEmpty() && &faceFor (*end) == &face)
            ++end;

        juce::Array<int> runGlyphs;
        juce::Array<float> runOffsets;
        face.getGlyphPositions (juce::String (p, end), runGlyphs, runOffsets);
        glyphs.addArray (runGlyphs);
        // Skips the run's first offset, which is the end of the run before. Runs with offsets 0,
        // 10, 20 and 0, 12 give 0, 10, 20, 32.
        for (int i = 1; i < runOffsets.size(); ++i)
            xOffsets.add (x + runOffsets[i]);
        x += runOffsets.isEmpty() ? 0.0f : runOffsets.getLast();
        p = end;
    }
}

bool GlyphFallbackTypeface::getOutlineForGlyph (int glyphNumber, juce::Path& path)
{
    return faceFor ((juce::juce_wchar) glyphNumber).getOutlineForGlyph (glyphNumber, path);
}

juce::EdgeTable* GlyphFallbackTypeface::getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform, float fontHeight)
{
    return faceFor ((juce::juce_wchar) glyphNumber).getEdgeTableForGlyph (glyphNumber, transform, fontHeight);
}
