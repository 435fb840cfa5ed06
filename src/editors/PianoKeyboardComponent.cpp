/*
 * Paints the piano keys as rows, leaving out those beyond the view. Row height comes from the
 * shared g_pianoNoteHeight at each paint, so a zoom change shows here after a repaint, and the
 * keys match the grid's rows as long as scrollY matches the grid's.
 */
#include "editors/PianoKeyboardComponent.h"

#include "app/foundation/Theme.h"
#include "editors/NoteGridComponent.h"

#include <juce_audio_basics/juce_audio_basics.h>

PianoKeyboardComponent::PianoKeyboardComponent()
{
    // Neither this component nor a child of it takes clicks, so they go to what lies behind.
    setInterceptsMouseClicks (false, false);
}

void PianoKeyboardComponent::paint (juce::Graphics& g)
{
    const auto width = getWidth(), height = getHeight();
    const auto r = juce::jmax (1, g_pianoNoteHeight);
    g.fillAll (Theme::bgDarker);

    // White keys first, so the black keys' rows lie over their neighbours' edges.
    for (const auto black : { false, true })
    {
        for (int i = 0; i < rows; ++i)
        {
            const auto y = i * r - scrollY;
            if (y + r < 0)
                continue;
            if (y > height)
                break;
            // Row 0 is the highest pitch: with lowestPitch 0 and 128 rows it is 127, and row 127
            // is pitch 0.
            const auto pitch = lowestPitch + rows - 1 - i;
            if (juce::MidiMessage::isMidiNoteBlack (pitch) != black)
                continue;
            if (! black)
            {
                g.setColour (juce::Colour (0xffd8dde1));
                g.fillRect (0, y, width, r);
                g.setColour (juce::Colour (0xffb9c0c6));
                g.fillRect (0, y + r - 1, width, 1);
                g.setColour (juce::Colour (0xffc8ced3));
                g.fillRect (width - 1, y, 1, r);
                continue;
            }
            // In a column 40 pixels wide the black key takes 24, and the other 16 are filled in a
            // light shade so that the row reaches the edge.
            const auto b = blackKeyWidth (width);
            g.setColour (juce::Colour (0xff202326));
            g.fillRect (0, y, b, r);
            g.setColour (juce::Colour (0xff34383c));
            g.fillRect (0, y, b, 1);
            g.setColour (juce::Colour (0xff111416));
            g.fillRect (0, y + r - 1, b, 1);
            g.setColour (juce::Colour (0xff33383d));
            g.fillRect (b - 1, y, 1, r);
            g.setColour (juce::Colour (0xffccd2d7));
            g.fillRect (b, y, width - b, r);
            g.setColour (juce::Colour (0xffaeb6bd));
            g.fillRect (b, y + r - 1, width - b, 1);
        }
    }
}
