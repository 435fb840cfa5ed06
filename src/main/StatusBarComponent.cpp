/*
 * Shows the main component's state in a row of labels. Nothing is pushed here: each call of
 * update() pulls the song, status message, transport and audio device from the owner and
 * overwrites the label texts. The constructor adds the labels hidden and shows only the version;
 * update() shows the message while there is one. The layout depends on the strip's width alone, so
 * no text change moves a label.
 */
#include "main/StatusBarComponent.h"

#include "app/foundation/AppBrand.h"
#include "app/foundation/L10n.h"
#include "app/foundation/Theme.h"
#include "main/MainComponent.h"

namespace
{
    constexpr int kMargin = 8;
    constexpr int kAudioWidth = 260;
    constexpr int kMidiWidth = 180;
    constexpr int kVersionWidth = 80;
    constexpr int kCountsWidth = 80;
    const juce::Colour kVersionColour { 0xffd9a441 };
}

StatusBarComponent::StatusBarComponent (MainComponent& mainComponent) : owner (mainComponent)
{
    // The ids are set in the loop below, in one place with the look the labels share.
    const std::pair<juce::Label*, const char*> labels[] = {
        { &audioLabel, "audio" }, { &midiLabel, "midi" }, { &messageLabel, "message" },
        { &countsLabel, "counts" }, { &versionLabel, "version" },
    };
    audioLabel.setText (L10n::text ("Audio: -", "オーディオ: -"), juce::dontSendNotification);
    midiLabel.setText (L10n::text ("MIDI: Standby", "MIDI: 待機中"), juce::dontSendNotification);
    countsLabel.setText ("0T / 0C", juce::dontSendNotification);
    versionLabel.setText (AppBrand::kAppVersion, juce::dontSendNotification);

    // Runs before the version label gets its own font and colour further down; the other way
    // round, the loop would overwrite them.
    for (auto [label, id] : labels)
    {
        label->setComponentID (id);
        label->setFont (Theme::fontOptions (12.0f));
        label->setColour (juce::Label::textColourId, Theme::textDim);
        // Adds the label without making it visible.
        addChildComponent (label);
    }

    messageLabel.setJustificationType (juce::Justification::centredLeft);
    versionLabel.setVisible (true);
    versionLabel.setFont (Theme::fontOptions (12.0f, 1));
    versionLabel.setColour (juce::Label::textColourId, kVersionColour);
    versionLabel.setJustificationType (juce::Justification::centredRight);
}

void StatusBarComponent::update()
{
    const auto& song = owner.getProject();
    int clips = 0;
    // Sums the clips over all tracks: two tracks with 3 and 4 clips read "2T / 7C".
    for (const auto& track : song.tracks)
        clips += (int) track.clips.size();
    countsLabel.setText (juce::String ((int) song.tracks.size()) + "T / " + juce::String (clips) + "C", juce::dontSendNotification);

    const auto& message = owner.getStatusMessage();
    messageLabel.setText (message, juce::dontSendNotification);
    // An empty message hides the label rather than leaving an empty one on show.
    messageLabel.setVisible (message.isNotEmpty());
    messageLabel.setColour (juce::Label::textColourId, Theme::amber500);

    // Recording takes precedence over the MIDI monitor's own text and colour, which come back with
    // the first update after recording ends.
    if (owner.getTransport().isRecording())
    {
        midiLabel.setText (L10n::text ("MIDI: Recording", "MIDI: 録音中"), juce::dontSendNotification);
        midiLabel.setColour (juce::Label::textColourId, Theme::rose500);
    }
    else
    {
        midiLabel.setText (owner.getMidiMonitorStatusText(), juce::dontSendNotification);
        midiLabel.setColour (juce::Label::textColourId, owner.getMidiMonitorStatusColour());
    }

    // The pointer is null while no audio device is open; the label then says so in the warning
    // colour.
    if (auto* device = owner.getAudioEngine().getDeviceManager().getCurrentAudioDevice())
    {
        audioLabel.setText (L10n::text ("Audio: ", "オーディオ: ") + device->getName(), juce::dontSendNotification);
        audioLabel.setColour (juce::Label::textColourId, Theme::textDim);
    }
    else
    {
        audioLabel.setText (L10n::text ("Audio: No output device", "オーディオ: 出力デバイスなし"), juce::dontSendNotification);
        audioLabel.setColour (juce::Label::textColourId, Theme::rose500);
    }
}

void StatusBarComponent::paint (juce::Graphics& g)
{
    g.fillAll (Theme::bgDarker);
    g.setColour (juce::Colours::white.withAlpha (0.055f));
    g.fillRect (0, 0, getWidth(), 1);
}

void StatusBarComponent::resized()
{
    // The hidden readouts keep their slots, so the message starts at the same place in every bar.
    auto strip = getLocalBounds().withTrimmedLeft (kMargin).withWidth (juce::jmax (getWidth() - 2 * kMargin, 0));
    // In a bar 800 pixels wide the strip runs from 8 to 792: audio ends at 268, MIDI at 448, the
    // version takes 712 to 792 and the counts 632 to 712.
    audioLabel.setBounds (strip.removeFromLeft (juce::jmin (strip.getWidth(), kAudioWidth)));
    midiLabel.setBounds (strip.removeFromLeft (juce::jmin (strip.getWidth(), kMidiWidth)));
    versionLabel.setBounds (strip.removeFromRight (juce::jmin (strip.getWidth(), kVersionWidth)));
    countsLabel.setBounds (strip.removeFromRight (juce::jmin (strip.getWidth(), kCountsWidth)));
    // Must come last, as the message gets what the fixed slots leave: 184 pixels in a bar of 800.
    messageLabel.setBounds (strip);
}
