#include "main/SeveralFileNames.h"

#include <gtest/gtest.h>

// The text of a name field that holds several file names, read back into the names.
TEST (SeveralFileNames, TheFieldsTextHoldsEachNameInQuotesAndReadsBack)
{
    const struct { const char* text; juce::StringArray names; } cases[] = {
        { "notes.txt", { "notes.txt" } },
        { "  notes.txt  ", { "notes.txt" } },
        { "a, b.txt", { "a, b.txt" } },                              // a name may hold a comma
        { "\"a.txt\" \"my beat.mid\"", { "a.txt", "my beat.mid" } },
        { "\"a.txt\"\"b.txt\"", { "a.txt", "b.txt" } },
        { "  \"a.txt\"   ", { "a.txt" } },
        { "\"a.txt\" \"b", { "a.txt" } },                             // an unclosed quote names nothing
        { "\"\" \" \"", {} },
        { "", {} },
        { "\"/tmp/take 1.wav\" \"../up.txt\"", { "/tmp/take 1.wav", "../up.txt" } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (SeveralFileNames::namesIn (c.text), c.names) << c.text;

    for (const auto& names : { juce::StringArray { "one.txt" }, juce::StringArray { "a.txt", "my beat.mid", "c, d.png" } })
        EXPECT_EQ (SeveralFileNames::namesIn (SeveralFileNames::textFor (names)), names) << SeveralFileNames::textFor (names);
    EXPECT_EQ (SeveralFileNames::textFor ({ "one.txt" }), "one.txt");
    EXPECT_EQ (SeveralFileNames::textFor ({ "a.txt", "b.txt" }), "\"a.txt\" \"b.txt\"");
}
