#include "app/foundation/CrashLog.h"
#include "audio/AudioEngine.h"
#include "audio/AudioTestHelpers.h"
#include "audio/StripTestSupport.h"
#include "audio/TrackProcessor.h"
#include "main/DialogTestSupport.h"
#include "mixing/CompEditor.h"
#include "mixing/EQEditor.h"
#include "mixing/InspectorComponent.h"
#include "mixing/ReverbDelayEditors.h"
#include "support/ScopedLanguage.h"
#include "support/SongBuilders.h"
#include "support/ui/HeadlessMain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>


namespace
{
    /** The real main component with a song of `tracks` tracks, its editors opened in windows. */
    class EffectEditors : public DialogTestSupport::DialogTest
    {
    protected:
        void open (MusicProject song, int selectedTrack)
        {
            UiTestSupport::openSong (main(), std::move (song));
            main().setSelectedTrackIndex (selectedTrack);
        }

        MusicProject& song() { return main().getProject(); }
        InspectorComponent& inspector() { return *main().getInspector(); }

        template <typename Content>
        Content& contentOf (EffectEditorWindow* window)
        {
            auto* content = window != nullptr ? dynamic_cast<Content*> (window->getContentComponent()) : nullptr;
            if (content == nullptr)
                throw std::runtime_error ("no editor content");
            return *content;
        }

        EQWindow::EQContent& eq()            { return contentOf<EQWindow::EQContent> (inspector().getEQWindow()); }
        CompWindow::CompContent& comp()      { return contentOf<CompWindow::CompContent> (inspector().getCompWindow()); }
        SliderRackContent& reverb()          { return contentOf<ReverbWindow::ReverbContent> (inspector().getReverbWindow()); }
        SliderRackContent& delay()           { return contentOf<DelayWindow::DelayContent> (inspector().getDelayWindow()); }

        /** What the crash handler would write now. */
        MusicProject crashSaved()
        {
            EXPECT_TRUE (TestSupport::pumpMessagesUntil ([this] { return main().isSongTextPublished(); }, 10000));
            CrashLog::recoveryFile().deleteFile();
            MainComponent::emergencySaveOnCrash();
            MusicProject saved;
            EXPECT_TRUE (saved.fromJson (CrashLog::recoveryFile().loadFileAsString()));
            return saved;
        }
    };

    void clickChild (juce::Component& parent, const juce::String& id)
    {
        auto* button = dynamic_cast<juce::Button*> (parent.findChildWithID (id));
        ASSERT_NE (button, nullptr) << id.toStdString();
        button->triggerClick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    /** The cookbook biquad's level in double precision, for checking the editor's float version. */
    double referenceLevel (int type, double centre, double at, double gainDb, double q)
    {
        const auto A = std::pow (10.0, gainDb / 40.0);
        const auto w0 = 2.0 * juce::MathConstants<double>::pi * centre / 44100.0;
        const auto alpha = std::sin (w0) / (2.0 * q), K = std::cos (w0), r = 2.0 * std::sqrt (A) * alpha;
        double b[3], a[3];
        if (type == 0)
        {
            b[0] = A * ((A + 1) - (A - 1) * K + r); b[1] = 2 * A * ((A - 1) - (A + 1) * K); b[2] = A * ((A + 1) - (A - 1) * K - r);
            a[0] = (A + 1) + (A - 1) * K + r;       a[1] = -2 * ((A - 1) + (A + 1) * K);    a[2] = (A + 1) + (A - 1) * K - r;
        }
        else if (type == 2)
        {
            b[0] = A * ((A + 1) + (A - 1) * K + r); b[1] = -2 * A * ((A - 1) + (A + 1) * K); b[2] = A * ((A + 1) + (A - 1) * K - r);
            a[0] = (A + 1) - (A - 1) * K + r;       a[1] = 2 * ((A - 1) - (A + 1) * K);     a[2] = (A + 1) - (A - 1) * K - r;
        }
        else
        {
            b[0] = 1 + alpha * A; b[1] = -2 * K; b[2] = 1 - alpha * A;
            a[0] = 1 + alpha / A; a[1] = -2 * K; a[2] = 1 - alpha / A;
        }
        const std::complex<double> z1 = std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * at / 44100.0);
        const auto response = (b[0] + b[1] * z1 + b[2] * z1 * z1) / (a[0] + a[1] * z1 + a[2] * z1 * z1);
        return 20.0 * std::log10 (std::abs (response));
    }
}

TEST_F (EffectEditors, AMoveReachesTheSongAndThePlayingStripAtOnceAndTheSafetyNetsWithinHalfASecond)
{
    auto start = SongBuilders::keysTracks (2);
    start.tracks[0].eq.eqEnabled = true;
    open (std::move (start), 0);
    auto* strip = main().getAudioEngine().getTrackProcessor (0);
    ASSERT_NE (strip, nullptr);
    auto& effects = strip->getEffects();
    if (! effects.isPrepared())
        effects.prepare (StripTestSupport::kRate, StripTestSupport::kBlock);
    effects.setVolume (1.0f);

    const auto levelAt1k = [&effects]
    {
        juce::AudioBuffer<float> block;
        for (int b = 0; b < 40; ++b)
        {
            block = StripTestSupport::sine (1000.0, b * StripTestSupport::kBlock);
            effects.process (block);
        }
        return AudioTestHelpers::toneMagnitude (block, 0, 0, block.getNumSamples(), 1000.0, StripTestSupport::kRate);
    };
    const auto before = levelAt1k();
    const auto otherTrack = song().tracks[1].eq.toVar();

    inspector().showEQEditorForSelectedTrack();
    auto expected = song().tracks[0].eq;
    expected.midGainDb = 12.0f;
    eq().getBand (1).gain.setValue (12.0, juce::sendNotificationSync);

    EXPECT_TRUE (juce::JSON::toString (song().tracks[0].eq.toVar()) == juce::JSON::toString (expected.toVar()))
        << "only the moved field changed";
    EXPECT_TRUE (juce::JSON::toString (song().tracks[1].eq.toVar()) == juce::JSON::toString (otherTrack));
    EXPECT_EQ (eq().getBand (1).gainLabel.getText(), "+12.0");
    EXPECT_FALSE (song().canUndo()) << "no undo step";
    EXPECT_NEAR (levelAt1k() / before, std::pow (10.0, 12.0 / 20.0), 0.5) << "the strip plays the boost at once";

    // No full change fan-out: the crash copy takes the edit at the next tick after half a second.
    EXPECT_FLOAT_EQ (crashSaved().tracks[0].eq.midGainDb, 0.0f);
    hub->clockMs += 600.0;
    main().timerCallback();
    EXPECT_FLOAT_EQ (crashSaved().tracks[0].eq.midGainDb, 12.0f);
}

TEST_F (EffectEditors, AProjectChangeReloadsTheVisibleEditorsOfAnyTrackAndTheMasterButNotHiddenOnes)
{
    open (SongBuilders::keysTracks (2), 1);
    inspector().showReverbEditorForSelectedTrack();
    inspector().showDelayEditorForSelectedTrack();
    inspector().getDelayWindow()->closeButtonPressed();
    inspector().showMasterEQEditor();
    main().setSelectedTrackIndex (0);

    song().tracks[1].reverb.roomSize = 0.9f;
    song().tracks[1].delay.timeMs = 500.0f;
    song().masterEq.lowGainDb = 6.0f;
    main().projectChanged();

    EXPECT_NEAR (reverb().getSlider (0).getValue(), 0.9, 1.0e-6) << "a track that is not selected";
    EXPECT_EQ (reverb().getValueLabel (0).getText(), "Room 90%");
    EXPECT_NEAR (eq().getBand (0).gain.getValue(), 6.0, 1.0e-6) << "the master";
    EXPECT_NEAR (delay().getSlider (0).getValue(), 250.0, 1.0e-6) << "a hidden editor is left alone";
}

TEST_F (EffectEditors, AnEditorFollowsItsTrackThroughRemovalsAndGoesInertWhenItIsGone)
{
    open (SongBuilders::keysTracks (3), 1);
    const auto ownId = song().tracks[1].id;
    inspector().showCompEditorForSelectedTrack();
    auto* window = inspector().getCompWindow();

    // A track before it goes: the editor now writes index 0, its own track.
    song().tracks.erase (song().tracks.begin());
    main().projectChanged();
    ASSERT_EQ (window->getTrackIndex(), 0);
    comp().getSlider (CompWindow::CompContent::threshold).setValue (-40.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (song().tracks[0].comp.thresholdDb, -40.0f);
    EXPECT_EQ (song().tracks[0].id, ownId);
    EXPECT_FLOAT_EQ (song().tracks[1].comp.thresholdDb, -24.0f) << "the track that took index 1 is untouched";

    // Its own track goes: moves, presets and RESET change nothing in the song.
    song().tracks.erase (song().tracks.begin());
    main().projectChanged();
    EXPECT_EQ (window->getTrackIndex(), -1);
    const auto untouched = juce::JSON::toString (song().tracks[0].comp.toVar());
    comp().getSlider (CompWindow::CompContent::ratio).setValue (12.0, juce::sendNotificationSync);
    clickChild (comp(), "preset2");
    clickChild (comp(), "reset");
    EXPECT_EQ (juce::JSON::toString (song().tracks[0].comp.toVar()), untouched);
    EXPECT_FLOAT_EQ (song().masterComp.ratio, 4.0f) << "never the master either";
    EXPECT_NEAR (comp().getSlider (CompWindow::CompContent::threshold).getValue(), -18.0, 1.0e-6) << "the preset moved the slider";
}

TEST_F (EffectEditors, ValueLabelsReadAsTheEditorsShowThem)
{
    const ScopedLanguage english (false);
    open (SongBuilders::keysTracks (1), 0);
    inspector().showEQEditorForSelectedTrack();
    inspector().showCompEditorForSelectedTrack();
    inspector().showReverbEditorForSelectedTrack();
    inspector().showDelayEditorForSelectedTrack();

    const struct { juce::Slider* slider; double value; juce::Label* label; const char* text; } cases[] = {
        { &eq().getBand (0).gain, 0.0, &eq().getBand (0).gainLabel, "+0.0" },
        { &eq().getBand (0).gain, -2.0, &eq().getBand (0).gainLabel, "-2.0" },
        { &eq().getBand (1).frequency, 999.9, &eq().getBand (1).frequencyLabel, "999" },
        { &eq().getBand (1).frequency, 1000.0, &eq().getBand (1).frequencyLabel, "1.0k" },
        { &eq().getBand (2).frequency, 20000.0, &eq().getBand (2).frequencyLabel, "20.0k" },
        { &eq().getBand (2).q, 0.707, &eq().getBand (2).qLabel, "0.71" },
        { &comp().getSlider (CompWindow::CompContent::threshold), 0.0, &comp().getValueLabel (CompWindow::CompContent::threshold), "+0.0 dB" },
        { &comp().getSlider (CompWindow::CompContent::ratio), 4.0, &comp().getValueLabel (CompWindow::CompContent::ratio), "4.0:1" },
        { &comp().getSlider (CompWindow::CompContent::makeupGain), -12.0, &comp().getValueLabel (CompWindow::CompContent::makeupGain), "-12.0 dB" },
        { &reverb().getSlider (0), 0.5, &reverb().getValueLabel (0), "Room 50%" },
        { &delay().getSlider (0), 250.0, &delay().getValueLabel (0), "250 ms" },
        { &delay().getSlider (0), 312.5, &delay().getValueLabel (0), "312.5 ms" },
        { &delay().getSlider (1), 0.35, &delay().getValueLabel (1), "FB 35%" },
    };
    for (const auto& c : cases)
    {
        c.slider->setValue (c.value, juce::sendNotificationSync);
        EXPECT_EQ (c.label->getText(), c.text) << c.value;
    }

    const ScopedLanguage japanese (true);
    delay().updateKnobLabels();
    EXPECT_EQ (delay().getValueLabel (1).getText(), "FB 35%") << "FB in both languages";
    EXPECT_EQ (delay().getValueLabel (2).getText(), juce::String (juce::CharPointer_UTF8 ("ミックス 30%")));
}

TEST_F (EffectEditors, PresetsSetTheirValuesOnlyAndResetSwitchesTheEffectOff)
{
    auto start = SongBuilders::keysTracks (1);
    auto& track = start.tracks[0];
    track.eq.eqEnabled = true;
    track.eq.midQ = 2.5f;
    track.eq.highEnabled = false;
    track.comp = { true, -10.0f, 9.0f, 50.0f, 500.0f, 5.0f };
    track.reverb = { true, 0.2f, 0.2f, 0.2f, 0.2f, "Mine" };
    track.delay = { true, 100.0f, 0.99f, 0.5f, "Mine" };
    open (std::move (start), 0);
    auto& eqRecord = song().tracks[0].eq;
    auto& reverbRecord = song().tracks[0].reverb;
    auto& delayRecord = song().tracks[0].delay;

    inspector().showEQEditorForSelectedTrack();
    clickChild (eq(), "preset2");   // "Bass Punch"
    EXPECT_FLOAT_EQ (eqRecord.lowGainDb, 4.0f);
    EXPECT_FLOAT_EQ (eqRecord.lowFreq, 80.0f);
    EXPECT_FLOAT_EQ (eqRecord.highGainDb, 0.0f);
    EXPECT_FLOAT_EQ (eqRecord.highFreq, 8000.0f);
    EXPECT_FLOAT_EQ (eqRecord.midQ, 2.5f) << "Q untouched";
    EXPECT_FALSE (eqRecord.highEnabled) << "band switch untouched";
    EXPECT_TRUE (eqRecord.eqEnabled);
    clickChild (eq(), "reset");
    EXPECT_FALSE (eqRecord.eqEnabled);
    EXPECT_TRUE (eqRecord.lowEnabled && eqRecord.midEnabled && eqRecord.highEnabled);
    EXPECT_FLOAT_EQ (eqRecord.midQ, 0.707f);
    EXPECT_FLOAT_EQ (eqRecord.highFreq, 8000.0f);

    inspector().showCompEditorForSelectedTrack();
    clickChild (comp(), "reset");
    const auto& compRecord = song().tracks[0].comp;
    EXPECT_FALSE (compRecord.enabled);
    EXPECT_EQ (juce::JSON::toString (compRecord.toVar()), juce::JSON::toString (TrackCompParams().toVar()));

    // The delay's feedback stops at 0.95 whatever the song held; presets keep the switch and name.
    inspector().showDelayEditorForSelectedTrack();
    EXPECT_EQ (delay().getValueLabel (1).getText(), "FB 95%");
    clickChild (delay(), "preset3");   // "Long"
    EXPECT_FLOAT_EQ (delayRecord.timeMs, 500.0f);
    EXPECT_FLOAT_EQ (delayRecord.feedback, 0.5f);
    EXPECT_TRUE (delayRecord.enabled);
    EXPECT_EQ (delayRecord.preset, "Mine");
    delay().getSlider (1).setValue (2.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (delayRecord.feedback, 0.95f);

    inspector().showReverbEditorForSelectedTrack();
    clickChild (reverb(), "preset4");   // "Cathedral"
    EXPECT_FLOAT_EQ (reverbRecord.roomSize, 0.95f);
    EXPECT_EQ (reverbRecord.preset, "Mine");
    for (auto* rack : { &reverb(), &delay() })
        clickChild (*rack, "reset");
    EXPECT_FALSE (reverbRecord.enabled);
    EXPECT_TRUE (reverbRecord.preset.isEmpty());
    EXPECT_FLOAT_EQ (reverbRecord.roomSize, 0.5f);
    EXPECT_FALSE (delayRecord.enabled);
    EXPECT_TRUE (delayRecord.preset.isEmpty());
    EXPECT_FLOAT_EQ (delayRecord.timeMs, 250.0f);
}

TEST_F (EffectEditors, APercentageReadsTheSameAfterTheSongIsReloaded)
{
    const ScopedLanguage english (false);
    open (SongBuilders::keysTracks (1), 0);
    inspector().showReverbEditorForSelectedTrack();
    clickChild (reverb(), "preset1");   // "Room": damping 0.7
    EXPECT_EQ (reverb().getValueLabel (1).getText(), "Damp 70%");
    reverb().refreshFromModel();         // the stored float is just below 0.7
    EXPECT_EQ (reverb().getValueLabel (1).getText(), "Damp 70%");
}

TEST_F (EffectEditors, TheCompressorShowsAllFiveRowsAndItsMeterFollowsThePlayingCompressor)
{
    auto start = SongBuilders::keysTracks (2);
    start.tracks[0].comp = { true, -40.0f, 20.0f, 0.1f, 100.0f, 0.0f };
    open (std::move (start), 0);
    inspector().showCompEditorForSelectedTrack();
    auto& content = comp();
    EXPECT_GE (content.getHeight(), 490);
    EXPECT_LE (content.getSlider (CompWindow::CompContent::makeupGain).getBottom(), content.getHeight());
    EXPECT_LE (content.getValueLabel (CompWindow::CompContent::makeupGain).getBottom(), content.getHeight());

    // A loud block through the track's strip: the 30 Hz poll shows the reduction.
    auto& effects = main().getAudioEngine().getTrackProcessor (0)->getEffects();
    if (! effects.isPrepared())
        effects.prepare (StripTestSupport::kRate, StripTestSupport::kBlock);
    for (int b = 0; b < 20; ++b)
    {
        auto block = StripTestSupport::sine (200.0, b * StripTestSupport::kBlock);
        effects.process (block);
    }
    const auto reduction = effects.getGainReductionDb();
    ASSERT_GT (reduction, 3.0f);
    EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&] { return std::abs (content.getDisplayedGainReductionDb() - reduction) < 0.06f; }, 2000));

    // Small moves are not drawn; 35 dB and more fill the meter.
    EXPECT_FALSE (content.showGainReduction (content.getDisplayedGainReductionDb() + 0.04f));
    EXPECT_TRUE (content.showGainReduction (content.getDisplayedGainReductionDb() + 0.06f));
    const auto meterTop = [&content] (float reductionDb)
    {
        content.showGainReduction (reductionDb);
        juce::Image image (juce::Image::ARGB, content.getWidth(), content.getHeight(), true);
        juce::Graphics g (image);
        content.paint (g);
        return image.getPixelAt (38, 56);
    };
    EXPECT_EQ (meterTop (40.0f), juce::Colour (0xffff6644));
    EXPECT_NE (meterTop (0.0f), juce::Colour (0xffff6644));

    // A track the engine has no strip for reads 0.
    song().tracks.push_back (SongBuilders::trackWithClip ("New", "keys", 0, 1920, 1));
    main().setSelectedTrackIndex (2);
    ASSERT_EQ (main().getAudioEngine().getTrackProcessor (2), nullptr);
    inspector().showCompEditorForSelectedTrack();
    comp().showGainReduction (10.0f);
    EXPECT_TRUE (TestSupport::pumpMessagesUntil ([this] { return comp().getDisplayedGainReductionDb() == 0.0f; }, 2000));
}

TEST (EQCurve, TheBandLevelsFollowTheCookbookFilters)
{
    const struct { int type; float centre, at, gainDb, q; } cases[] = {
        { EQCurve::lowShelf, 100.0f, 20.0f, 9.0f, 0.707f }, { EQCurve::lowShelf, 100.0f, 1000.0f, -6.0f, 0.707f },
        { EQCurve::peaking, 1000.0f, 1000.0f, 12.0f, 1.4f }, { EQCurve::peaking, 1000.0f, 3000.0f, -9.0f, 0.5f },
        { EQCurve::highShelf, 8000.0f, 20000.0f, 6.0f, 0.707f }, { EQCurve::highShelf, 2000.0f, 200.0f, 18.0f, 2.0f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (EQCurve::biquadMag (c.type, c.centre, c.at, c.gainDb, c.q), referenceLevel (c.type, c.centre, c.at, c.gainDb, c.q), 0.05)
            << c.type << " " << c.at;

    for (const int type : { 0, 1, 2 })
        for (const float at : { 20.0f, 440.0f, 5000.0f, 21000.0f })
            EXPECT_NEAR (EQCurve::biquadMag (type, 1000.0f, at, 0.0f, 0.707f), 0.0f, 0.01f) << "flat at 0 dB gain";

    EXPECT_NEAR (EQCurve::biquadMag (EQCurve::peaking, 2500.0f, 2500.0f, -7.0f, 3.0f), -7.0f, 0.05f) << "the peak is the gain";
    EXPECT_NEAR (EQCurve::biquadMag (EQCurve::lowShelf, 400.0f, 20.0f, 8.0f, 0.707f), 8.0f, 0.3f) << "a shelf reaches its gain";
    EXPECT_NEAR (EQCurve::biquadMag (EQCurve::highShelf, 2000.0f, 20000.0f, -8.0f, 0.707f), -8.0f, 0.3f);
}
