/*
 * Checks the resources built into the program against a fixed table: their number, order, names
 * and file names, and whether the bytes are what they should be. Pictures are decoded and
 * measured, while fonts are only checked for their four-byte signature. The lookup by name is then
 * tried with names that must miss.
 */
#include <BinaryData.h>

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cstring>

namespace
{
    // Bytes that cannot be decoded give a null image with width and height 0, so a damaged picture
    // fails the size checks without a check of its own.
    juce::Image decode (const char* data, int size)
    {
        return juce::ImageFileFormat::loadFrom (data, (size_t) size);
    }
}

TEST (BinaryData, TableHoldsEveryResourceInOrderWithItsFileName)
{
    struct Entry
    {
        const char* name;
        const char* fileName;
        int width, height;   // 0 for the fonts
    };

    const Entry table[] = {
        { "brindlestavelogo_png", "brindlestave-logo.png", 1024, 1024 },
        { "brindlestaveicon_png", "brindlestave-icon.png", 1024, 1024 },
        { "instr_piano_png", "instr_piano.png", 660, 160 },
        { "instr_chromatic_png", "instr_chromatic.png", 660, 160 },
        { "instr_organ_png", "instr_organ.png", 660, 160 },
        { "instr_guitar_png", "instr_guitar.png", 660, 160 },
        { "instr_bass_png", "instr_bass.png", 660, 160 },
        { "instr_strings_png", "instr_strings.png", 660, 160 },
        { "instr_ensemble_png", "instr_ensemble.png", 660, 160 },
        { "instr_brass_png", "instr_brass.png", 660, 160 },
        { "instr_reed_png", "instr_reed.png", 660, 160 },
        { "instr_pipe_png", "instr_pipe.png", 660, 160 },
        { "instr_synthlead_png", "instr_synthlead.png", 660, 160 },
        { "instr_synthpad_png", "instr_synthpad.png", 660, 160 },
        { "instr_synthfx_png", "instr_synthfx.png", 660, 160 },
        { "instr_ethnic_png", "instr_ethnic.png", 660, 160 },
        { "instr_percussive_png", "instr_percussive.png", 660, 160 },
        { "instr_soundfx_png", "instr_soundfx.png", 660, 160 },
        { "instr_drums_png", "instr_drums.png", 660, 160 },
        { "NotoSansJPRegular_otf", "NotoSansJP-Regular.otf", 0, 0 },
        { "NotoSansJPMedium_otf", "NotoSansJP-Medium.otf", 0, 0 },
    };

    // Stops the test on a mismatch, because the loop runs to the resource list's length and would
    // read past the end of this table if the list were longer.
    ASSERT_EQ (BinaryData::namedResourceListSize, (int) std::size (table));
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        const auto& entry = table[i];
        SCOPED_TRACE (entry.name);
        EXPECT_STREQ (BinaryData::namedResourceList[i], entry.name);
        EXPECT_STREQ (BinaryData::originalFilenames[i], entry.fileName);

        // Starts at a value no resource can have, so a lookup that finds the data but forgets to
        // set the size is noticed.
        int size = -1;
        const auto* data = BinaryData::getNamedResource (entry.name, size);
        ASSERT_NE (data, nullptr);
        ASSERT_GT (size, 0);

        if (entry.width > 0)
        {
            const auto image = decode (data, size);
            EXPECT_EQ (image.getWidth(), entry.width);
            EXPECT_EQ (image.getHeight(), entry.height);
        }
        else
        {
            // OpenType with CFF outlines.
            ASSERT_GE (size, 4);
            EXPECT_EQ (std::memcmp (data, "OTTO", 4), 0);
        }
    }
}

TEST (BinaryData, LookupIsByResourceNameOnly)
{
    // A file name, an empty name, the wrong case and a name one letter short: the match has to be
    // exact.
    for (const char* name : { "instr_drums.png", "", "INSTR_DRUMS_PNG", "instr_drums_pn" })
    {
        // Starts at 99 to show that a miss sets the size to 0 and does not leave the old value.
        int size = 99;
        EXPECT_EQ (BinaryData::getNamedResource (name, size), nullptr) << name;
        EXPECT_EQ (size, 0) << name;
    }

    int size = 99;
    EXPECT_EQ (BinaryData::getNamedResource (nullptr, size), nullptr);
    EXPECT_EQ (size, 0);

    // Compares addresses, not contents: the lookup hands out the built-in array itself.
    EXPECT_EQ (BinaryData::getNamedResource ("instr_drums_png", size), BinaryData::instr_drums_png);
    EXPECT_EQ (size, BinaryData::instr_drums_pngSize);
}

TEST (BinaryData, LogoAndIconAreTheSamePicture)
{
    // The sizes must match before the bytes are compared, or the comparison could read past the
    // end of the shorter picture.
    ASSERT_EQ (BinaryData::brindlestavelogo_pngSize, BinaryData::brindlestaveicon_pngSize);
    EXPECT_EQ (std::memcmp (BinaryData::brindlestavelogo_png, BinaryData::brindlestaveicon_png,
                            (size_t) BinaryData::brindlestaveicon_pngSize), 0);
}
