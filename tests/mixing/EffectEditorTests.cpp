/*
 * Runs the EQ, compressor, reverb and delay editors inside a real main component and checks where
 * a move ends up. Tests open a song, open an editor through the inspector, move a slider or click
 * a button, and then read the song's record, the playing strip, the undo history, the crash copy
 * or a rendered mix. Timed behaviour is driven by advancing the test clock and calling the main
 * component's timer by hand. Further tests compare the EQ curve with a reference filter and look
 * at painted pictures of the editors.
 */
#include "app/foundation/CrashLog.h"
#include "audio/AudioEngine.h"
#include "audio/AudioTestHelpers.h"
#include "audio/StripTestSupport.h"
#include "audio/TrackProcessor.h"
#include "main/DialogTestSupport.h"
#include "export/OfflineRender.h"
#include "mixing/CompEditor.h"
#include "mixing/EQEditor.h"
#include "mixing/InspectorComponent.h"
#include "mixing/ReverbDelayEditors.h"
#include "mixing/WorkspaceTestSupport.h"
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
        // Comes before any editor is opened: the inspector's editors open for the selected track,
        // so the song and the selection have to be in place.
        void open (MusicProject song, int selectedTrack)
        {
            UiTestSupport::openSong (main(), std::move (song));
            main().setSelectedTrackIndex (selectedTrack);
        }

        // The live project and not a copy: writing to it changes the song without telling the
        // editors, which is why tests call projectChanged afterwards. A reference kept to one of
        // its tracks ends when tracks are added or erased.
        MusicProject& song() { return main().getProject(); }
        InspectorComponent& inspector() { return *main().getInspector(); }

        // Finds the content anew on each call, so a test never holds on to an editor from before a
        // window was reopened. A closed window or a content of another type throws, which fails
        // the test instead of reading through null.
        template <typename Content>
        Content& contentOf (EffectEditorWindow* window)
        {
            auto* content = window != nullptr ? dynamic_cast<Content*> (window->getContentComponent()) : nullptr;
            if (content == nullptr)
                throw std::runtime_error ("no editor content");
            return *content;
        }

        // The inspector uses one EQ window for tracks and for the master, so this is the editor of
        // whichever was opened last.
        EQWindow::EQContent& eq()            { return contentOf<EQWindow::EQContent> (inspector().getEQWindow()); }
        CompWindow::CompContent& comp()      { return contentOf<CompWindow::CompContent> (inspector().getCompWindow()); }
        SliderRackContent& reverb()          { return contentOf<ReverbWindow::ReverbContent> (inspector().getReverbWindow()); }
        SliderRackContent& delay()           { return contentOf<DelayWindow::DelayContent> (inspector().getDelayWindow()); }

        /** What the crash handler would write now. */
        MusicProject crashSaved()
        {
            // The song's text is published in its own time, so wait for it first; otherwise the
            // save could still hold an earlier state. The checks here are EXPECT, as ASSERT can't
            // be used in a function that returns a value.
            EXPECT_TRUE (TestSupport::pumpMessagesUntil ([this] { return main().isSongTextPublished(); }, 10000));
            // An old recovery file must not be read as the new one if the save writes nothing.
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
        // ASSERT leaves this helper and not the test that called it; the test goes on with the
        // failure recorded.
        ASSERT_NE (button, nullptr) << id.toStdString();
        button->triggerClick();
        EXPECT_TRUE (TestSupport::deliverPostedCalls());   // the click is delivered as a posted call
    }

    /** The cookbook biquad's level in double precision, for checking the editor's float version. */
    double referenceLevel (int type, double centre, double at, double gainDb, double q)
    {
        // Divided by 40 and not 20 because the filters apply A twice. At its centre the peaking
        // filter's response is (alpha * A) / (alpha / A) = A * A: for 12 dB, A is about 1.995 and
        // its square 3.98, which is 12 dB again.
        const auto A = std::pow (10.0, gainDb / 40.0);
        const auto w0 = 2.0 * juce::MathConstants<double>::pi * centre / 44100.0;
        const auto alpha = std::sin (w0) / (2.0 * q), K = std::cos (w0), r = 2.0 * std::sqrt (A) * alpha;
        double b[3], a[3];
        // Type 0 is the low shelf, 2 the high shelf and anything else the peak, the same numbers
        // the editor's biquadMag is called with.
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
        // The filter's response at one frequency is its transfer function on the unit circle, with
        // z1 standing for a delay of one sample. The coefficients aren't divided by a[0], as a
        // common factor cancels in the quotient.
        const std::complex<double> z1 = std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * at / 44100.0);
        const auto response = (b[0] + b[1] * z1 + b[2] * z1 * z1) / (a[0] + a[1] * z1 + a[2] * z1 * z1);
        return 20.0 * std::log10 (std::abs (response));
    }
}

TEST_F (EffectEditors, AMoveReachesTheSongAndThePlayingStripAtOnceAndTheSafetyNetsWithinHalfASecond)
{
    auto start = SongBuilders::keysTracks (2);
    // Switched on beforehand, because a move also switches on an effect that is off; the
    // comparison below expects a change in the one moved field.
    start.tracks[0].eq.eqEnabled = true;
    open (std::move (start), 0);
    auto* strip = main().getAudioEngine().getTrackProcessor (0);
    ASSERT_NE (strip, nullptr);
    auto& effects = strip->getEffects();
    // Preparing is skipped if the engine has already done it, so the strip keeps the engine's own
    // settings.
    if (! effects.isPrepared())
        effects.prepare (StripTestSupport::kRate, StripTestSupport::kBlock);
    effects.setVolume (1.0f);

    const auto levelAt1k = [&effects]
    {
        juce::AudioBuffer<float> block;
        // The blocks continue one sine, each starting at the sample where the last one ended, and
        // the level is taken from the last block, when the filter has settled after a change.
        for (int b = 0; b < 40; ++b)
        {
            block = StripTestSupport::sine (1000.0, b * StripTestSupport::kBlock);
            effects.process (block);
        }
        return AudioTestHelpers::toneMagnitude (block, 0, 0, block.getNumSamples(), 1000.0, StripTestSupport::kRate);
    };
    // Measured before the editor is opened, as the boost is judged by the ratio of the two levels
    // and not by an absolute one.
    const auto before = levelAt1k();
    const auto otherTrack = song().tracks[1].eq.toVar();

    inspector().showEQEditorForSelectedTrack();
    auto expected = song().tracks[0].eq;
    expected.midGainDb = 12.0f;
    // The synchronous notification runs the editor's handler before setValue returns, so the song
    // can be checked on the next line without pumping messages.
    eq().getBand (1).gain.setValue (12.0, juce::sendNotificationSync);

    EXPECT_TRUE (juce::JSON::toString (song().tracks[0].eq.toVar()) == juce::JSON::toString (expected.toVar()))
        << "only the moved field changed";
    EXPECT_TRUE (juce::JSON::toString (song().tracks[1].eq.toVar()) == juce::JSON::toString (otherTrack));
    EXPECT_EQ (eq().getBand (1).gainLabel.getText(), "+12.0");
    EXPECT_EQ (WorkspaceTestSupport::undoSteps (main()), 1) << "one undo step";
    // 12 dB is a factor of 10^(12/20), about 3.98.
    EXPECT_NEAR (levelAt1k() / before, std::pow (10.0, 12.0 / 20.0), 0.5) << "the strip plays the boost at once";

    // No full change fan-out: the crash copy takes the edit at the next tick after half a second.
    EXPECT_FLOAT_EQ (crashSaved().tracks[0].eq.midGainDb, 0.0f);
    // Moves the test clock past the half second without waiting; the timer is then called by hand
    // to see the new time.
    hub->clockMs += 600.0;
    main().timerCallback();
    EXPECT_FLOAT_EQ (crashSaved().tracks[0].eq.midGainDb, 12.0f);
}

TEST_F (EffectEditors, AProjectChangeReloadsTheVisibleEditorsOfAnyTrackAndTheMasterButNotHiddenOnes)
{
    open (SongBuilders::keysTracks (2), 1);
    inspector().showReverbEditorForSelectedTrack();
    inspector().showDelayEditorForSelectedTrack();
    // Closing hides the window but keeps it with its content, so delay() can still read the slider
    // at the end.
    inspector().getDelayWindow()->closeButtonPressed();
    inspector().showMasterEQEditor();
    // Selects the other track, so the editor of track 1 must be reloaded by the track it belongs
    // to and not by the selection.
    main().setSelectedTrackIndex (0);

    song().tracks[1].reverb.roomSize = 0.9f;
    song().tracks[1].delay.timeMs = 500.0f;
    song().masterEq.lowGainDb = 6.0f;
    // The three writes above went past the editors; this call is what makes the visible ones read
    // the song again.
    main().projectChanged();

    EXPECT_NEAR (reverb().getSlider (0).getValue(), 0.9, 1.0e-6) << "a track that is not selected";
    EXPECT_EQ (reverb().getValueLabel (0).getText(), "Room 90%");
    EXPECT_NEAR (eq().getBand (0).gain.getValue(), 6.0, 1.0e-6) << "the master";
    // The song now holds 500 ms, while the slider still shows the 250 it was opened with.
    EXPECT_NEAR (delay().getSlider (0).getValue(), 250.0, 1.0e-6) << "a hidden editor is left alone";
}

TEST_F (EffectEditors, AnEditorFollowsItsTrackThroughRemovalsAndGoesInertWhenItIsGone)
{
    open (SongBuilders::keysTracks (3), 1);
    // Indices shift when a track is erased, so the id proves later which track the editor wrote
    // to.
    const auto ownId = song().tracks[1].id;
    inspector().showCompEditorForSelectedTrack();
    auto* window = inspector().getCompWindow();

    // A track before it goes: the editor now writes index 0, its own track.
    song().tracks.erase (song().tracks.begin());
    // Of three tracks the first is gone: the editor's own track moved from index 1 to 0, and the
    // former third track now stands at 1.
    main().projectChanged();
    ASSERT_EQ (window->getTrackIndex(), 0);
    comp().getSlider (CompWindow::CompContent::threshold).setValue (-40.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (song().tracks[0].comp.thresholdDb, -40.0f);
    EXPECT_EQ (song().tracks[0].id, ownId);
    EXPECT_FLOAT_EQ (song().tracks[1].comp.thresholdDb, -24.0f) << "the track that took index 1 is untouched";

    // Its own track goes: moves, presets and RESET change nothing in the song.
    song().tracks.erase (song().tracks.begin());
    main().projectChanged();
    // -1 means that the editor has no track any more. The window itself stays open and its
    // controls still move.
    EXPECT_EQ (window->getTrackIndex(), -1);
    // The remaining track now has index 0, where the editor wrote a moment ago, so this is the
    // track a stale index would damage.
    const auto untouched = juce::JSON::toString (song().tracks[0].comp.toVar());
    comp().getSlider (CompWindow::CompContent::ratio).setValue (12.0, juce::sendNotificationSync);
    clickChild (comp(), "preset2");
    clickChild (comp(), "reset");
    EXPECT_EQ (juce::JSON::toString (song().tracks[0].comp.toVar()), untouched);
    EXPECT_FLOAT_EQ (song().masterComp.ratio, 4.0f) << "never the master either";
    // The reset after the preset has not moved the slider either: it would otherwise stand at the
    // default of -24.
    EXPECT_NEAR (comp().getSlider (CompWindow::CompContent::threshold).getValue(), -18.0, 1.0e-6) << "the preset moved the slider";
}

TEST_F (EffectEditors, ValueLabelsReadAsTheEditorsShowThem)
{
    open (SongBuilders::keysTracks (1), 0);
    inspector().showEQEditorForSelectedTrack();
    inspector().showCompEditorForSelectedTrack();
    inspector().showReverbEditorForSelectedTrack();
    inspector().showDelayEditorForSelectedTrack();

    // All four windows are open at once and stay open, so the pointers to their sliders and labels
    // hold through the loop. Frequencies below 1000 lose their fraction, 999.9 reading "999", and
    // from 1000 on they read in thousands with one decimal.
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
    // The labels were written before the language changed, so they are written again here.
    delay().updateKnobLabels();
    EXPECT_EQ (delay().getValueLabel (1).getText(), "FB 35%") << "FB in both languages";
    EXPECT_EQ (delay().getValueLabel (2).getText(), juce::String (juce::CharPointer_UTF8 ("ミックス 30%")));
}

TEST_F (EffectEditors, PresetsSetTheirValuesOnlyAndResetSwitchesTheEffectOff)
{
    // The song starts with values unlike the defaults and unlike the presets, so that a field
    // which was set can be told from one that was left alone.
    auto start = SongBuilders::keysTracks (1);
    auto& track = start.tracks[0];
    track.eq.eqEnabled = true;
    track.eq.midQ = 2.5f;
    track.eq.highEnabled = false;
    track.comp = { true, -10.0f, 9.0f, 50.0f, 500.0f, 5.0f };
    track.reverb = { true, 0.2f, 0.2f, 0.2f, 0.2f, "Mine" };
    // The feedback of 0.99 lies above what the editor allows, for the label check further down.
    track.delay = { true, 100.0f, 0.99f, 0.5f, "Mine" };
    open (std::move (start), 0);
    // References into the song's own records, so they show each later edit. They hold because this
    // test adds and removes no tracks.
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
    // Reset goes further than a preset: it also restores the Q and the band switches that the
    // preset left alone, and turns the EQ off.
    clickChild (eq(), "reset");
    EXPECT_FALSE (eqRecord.eqEnabled);
    EXPECT_TRUE (eqRecord.lowEnabled && eqRecord.midEnabled && eqRecord.highEnabled);
    EXPECT_FLOAT_EQ (eqRecord.midQ, 0.707f);
    EXPECT_FLOAT_EQ (eqRecord.highFreq, 8000.0f);

    inspector().showCompEditorForSelectedTrack();
    clickChild (comp(), "reset");
    const auto& compRecord = song().tracks[0].comp;
    EXPECT_FALSE (compRecord.enabled);
    // Compared as a whole with a newly made record, so a field that reset forgets would show,
    // whichever it is.
    EXPECT_EQ (juce::JSON::toString (compRecord.toVar()), juce::JSON::toString (TrackCompParams().toVar()));

    // The delay's feedback stops at 0.95 whatever the song held; presets keep the switch and name.
    inspector().showDelayEditorForSelectedTrack();
    EXPECT_EQ (delay().getValueLabel (1).getText(), "FB 95%");
    clickChild (delay(), "preset3");   // "Long"
    EXPECT_FLOAT_EQ (delayRecord.timeMs, 500.0f);
    EXPECT_FLOAT_EQ (delayRecord.feedback, 0.5f);
    EXPECT_TRUE (delayRecord.enabled);
    EXPECT_EQ (delayRecord.preset, "Mine");
    // The slider limits the value to its own range before the editor stores it, so 2.0 arrives as
    // 0.95.
    delay().getSlider (1).setValue (2.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (delayRecord.feedback, 0.95f);

    inspector().showReverbEditorForSelectedTrack();
    clickChild (reverb(), "preset4");   // "Cathedral"
    EXPECT_FLOAT_EQ (reverbRecord.roomSize, 0.95f);
    EXPECT_EQ (reverbRecord.preset, "Mine");
    // Reverb and delay share one content type, so the same call resets both.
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
    open (SongBuilders::keysTracks (1), 0);
    inspector().showReverbEditorForSelectedTrack();
    clickChild (reverb(), "preset1");   // "Room": damping 0.7
    EXPECT_EQ (reverb().getValueLabel (1).getText(), "Damp 70%");
    reverb().refreshFromModel();         // the stored float is just below 0.7
    // 0.7 as a float is about 0.69999999, so cutting off the fraction would read 69%. The label
    // has to round, also for a value that comes back from the song.
    EXPECT_EQ (reverb().getValueLabel (1).getText(), "Damp 70%");
}

TEST_F (EffectEditors, TheCompressorShowsAllFiveRowsAndItsMeterFollowsThePlayingCompressor)
{
    auto start = SongBuilders::keysTracks (2);
    // A low threshold, a high ratio and a fast attack, so that a loud tone is certain to be
    // reduced by several dB.
    start.tracks[0].comp = { true, -40.0f, 20.0f, 0.1f, 100.0f, 0.0f };
    open (std::move (start), 0);
    inspector().showCompEditorForSelectedTrack();
    auto& content = comp();
    EXPECT_GE (content.getHeight(), 490);
    // The makeup gain is the lowest row; if its slider and label end inside the content, the
    // window cuts nothing off.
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
    // The meter rests at 0, so a small reduction could match the display without the poll having
    // run.
    ASSERT_GT (reduction, 3.0f);
    // The tolerance fits the meter's own step: it ignores changes of 0.04 dB and takes those of
    // 0.06, so it may stop slightly short of the exact value.
    EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&] { return std::abs (content.getDisplayedGainReductionDb() - reduction) < 0.06f; }, 10000));

    // Small moves are not drawn; 35 dB and more fill the meter.
    EXPECT_FALSE (content.showGainReduction (content.getDisplayedGainReductionDb() + 0.04f));
    // The refused change above left the displayed value as it was, so both steps are measured from
    // the same place.
    EXPECT_TRUE (content.showGainReduction (content.getDisplayedGainReductionDb() + 0.06f));
    // Paints the content into a picture and reads one pixel near the top of the meter, which has
    // the bar's colour when the meter is full. No messages are pumped between setting and
    // painting, so the poll can't replace the value in between.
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
    // The track is in the song, but the engine was not told of a change and has built no strip for
    // it; the next line makes sure of that.
    main().setSelectedTrackIndex (2);
    ASSERT_EQ (main().getAudioEngine().getTrackProcessor (2), nullptr);
    inspector().showCompEditorForSelectedTrack();
    // Puts a reduction on the meter first, so that the 0 awaited below has to come from the poll.
    comp().showGainReduction (10.0f);
    EXPECT_TRUE (TestSupport::pumpMessagesUntil ([this] { return comp().getDisplayedGainReductionDb() == 0.0f; }, 10000));
}

TEST (EQCurve, TheBandLevelsFollowTheCookbookFilters)
{
    const struct { int type; float centre, at, gainDb, q; } cases[] = {
        { EQCurve::lowShelf, 100.0f, 20.0f, 9.0f, 0.707f }, { EQCurve::lowShelf, 100.0f, 1000.0f, -6.0f, 0.707f },
        { EQCurve::peaking, 1000.0f, 1000.0f, 12.0f, 1.4f }, { EQCurve::peaking, 1000.0f, 3000.0f, -9.0f, 0.5f },
        { EQCurve::highShelf, 8000.0f, 20000.0f, 6.0f, 0.707f }, { EQCurve::highShelf, 2000.0f, 200.0f, 18.0f, 2.0f },
    };
    // The reference works in double precision, so the 0.05 dB allowed here covers the rounding of
    // the editor's float version.
    for (const auto& c : cases)
        EXPECT_NEAR (EQCurve::biquadMag (c.type, c.centre, c.at, c.gainDb, c.q), referenceLevel (c.type, c.centre, c.at, c.gainDb, c.q), 0.05)
            << c.type << " " << c.at;

    // With 0 dB of gain A is 1 and the numerator equals the denominator, so any type is flat at
    // any frequency. The highest one tested, 21000 Hz, is still below half of the 44100 Hz rate.
    for (const int type : { 0, 1, 2 })
        for (const float at : { 20.0f, 440.0f, 5000.0f, 21000.0f })
            EXPECT_NEAR (EQCurve::biquadMag (type, 1000.0f, at, 0.0f, 0.707f), 0.0f, 0.01f) << "flat at 0 dB gain";

    EXPECT_NEAR (EQCurve::biquadMag (EQCurve::peaking, 2500.0f, 2500.0f, -7.0f, 3.0f), -7.0f, 0.05f) << "the peak is the gain";
    // A shelf only approaches its full gain far from the corner, here at a twentieth of it, so
    // more is allowed than for the peak.
    EXPECT_NEAR (EQCurve::biquadMag (EQCurve::lowShelf, 400.0f, 20.0f, 8.0f, 0.707f), 8.0f, 0.3f) << "a shelf reaches its gain";
    EXPECT_NEAR (EQCurve::biquadMag (EQCurve::highShelf, 2000.0f, 20000.0f, -8.0f, 0.707f), -8.0f, 0.3f);
}

namespace
{
    /** The song rendered as its mix at 44.1 kHz. */
    juce::AudioBuffer<float> renderMix (const MusicProject& song)
    {
        juce::AudioBuffer<float> buffer;
        AudioExporter::Settings settings;
        settings.sampleRate = 44100.0;
        // Bounds the length of each render, as the test below makes several of them.
        settings.maxSeconds = 3.0;
        EXPECT_TRUE (renderBuffer (song, buffer, settings, nullptr, -1, true, {}, 0.0, 1.0, nullptr, nullptr));
        return buffer;
    }

    /** The root-mean-square difference of two renders of the same length. */
    double differenceRms (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        double sum = 0.0;
        // Reads two channels of both buffers, which must therefore be there. If the lengths
        // differ, the extra frames are not compared; with no frames the result is 0, as the
        // divisor is at least 1.
        const int frames = juce::jmin (a.getNumSamples(), b.getNumSamples());
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < frames; ++i)
                sum += juce::square ((double) a.getSample (c, i) - b.getSample (c, i));
        return std::sqrt (sum / juce::jmax (1, 2 * frames));
    }

    /** Drags a slider through its window's peer from its left end to `proportion` of its width. */
    void dragSlider (juce::Slider& slider, double proportion)
    {
        // Uses the slider's own coordinates. The start lies 2 pixels inside the left edge, and a
        // proportion of 1.0 ends on the last pixel, so the drag stays within the slider.
        const auto y = slider.getHeight() / 2;
        UiInput::drag (slider, { 2, y }, { juce::roundToInt (proportion * (slider.getWidth() - 1)), y });
    }
}

TEST_F (EffectEditors, AMoveOfAnEffectThatIsOffSwitchesItOnAndIsHeardInTheRenderedMix)
{
    open (SongBuilders::keysTracks (1), 0);
    // Rendered while all effects are off; every render below is compared with this one.
    const auto dry = renderMix (song());
    // Two silent renders would be equal, and the check that "off is the dry mix" would then prove
    // nothing.
    ASSERT_GT (dry.getRMSLevel (0, 0, dry.getNumSamples()), 0.001f) << "the song sounds";

    // Each editor: the switch reads OFF, the first move of a control switches the effect on and the
    // mix changes; the switch turns it off again and the mix is the dry one.
    struct Case
    {
        const char* name;
        std::function<void()> open;
        std::function<juce::TextButton&()> power;
        std::function<void()> move;
        std::function<bool()> enabled;
    };
    // The steps are functions and not values because an editor doesn't exist until its case has
    // opened it.
    const Case cases[] = {
        { "EQ: Bright Mix, then HIGH to +18 dB", [&] { inspector().showEQEditorForSelectedTrack(); },
          [&]() -> juce::TextButton& { return eq().getPowerButton(); },
          [&] { clickChild (eq(), "preset4"); dragSlider (eq().getBand (2).gain, 1.0); },
          [&] { return song().tracks[0].eq.eqEnabled; } },
        { "compressor: threshold down", [&] { inspector().showCompEditorForSelectedTrack(); },
          [&]() -> juce::TextButton& { return comp().getPowerButton(); },
          [&] { dragSlider (comp().getSlider (CompWindow::CompContent::threshold), 0.1); },
          [&] { return song().tracks[0].comp.enabled; } },
        { "reverb: a preset", [&] { inspector().showReverbEditorForSelectedTrack(); },
          [&]() -> juce::TextButton& { return reverb().getPowerButton(); },
          [&] { clickChild (reverb(), "preset4"); },
          [&] { return song().tracks[0].reverb.enabled; } },
        { "delay: mix up", [&] { inspector().showDelayEditorForSelectedTrack(); },
          [&]() -> juce::TextButton& { return delay().getPowerButton(); },
          [&] { dragSlider (delay().getSlider (2), 0.9); },
          [&] { return song().tracks[0].delay.enabled; } },
    };
    for (const auto& c : cases)
    {
        c.open();
        auto& power = c.power();
        EXPECT_EQ (power.getButtonText(), "OFF") << c.name;
        EXPECT_FALSE (c.enabled()) << c.name;

        c.move();
        EXPECT_TRUE (c.enabled()) << c.name;
        EXPECT_TRUE (power.getToggleState()) << c.name;
        EXPECT_EQ (power.getButtonText(), "ON") << c.name;
        // The song's switch alone isn't enough: the render shows that the values which were set
        // change the sound.
        EXPECT_GT (differenceRms (renderMix (song()), dry), 0.002) << c.name << ": heard in the render";

        // Switching off is also what readies the next case: a later effect is compared with the
        // same dry mix, so the earlier ones must be silent by then.
        UiInput::click (power, power.getLocalBounds().getCentre());
        EXPECT_FALSE (c.enabled()) << c.name;
        EXPECT_EQ (power.getButtonText(), "OFF") << c.name;
        EXPECT_LT (differenceRms (renderMix (song()), dry), 1.0e-6) << c.name << ": off is the dry mix";
    }

    // The master's EQ has the same switch; Japanese reads it too.
    const ScopedLanguage japanese (true);
    // Takes over the EQ window, so eq() now means the master's editor and no longer the track's.
    inspector().showMasterEQEditor();
    EXPECT_EQ (eq().getPowerButton().getButtonText(), juce::String (juce::CharPointer_UTF8 ("オフ")));
    clickChild (eq(), "preset2");
    EXPECT_TRUE (song().masterEq.eqEnabled);
    EXPECT_EQ (eq().getPowerButton().getButtonText(), juce::String (juce::CharPointer_UTF8 ("オン")));
}

TEST_F (EffectEditors, EachGestureIsOneUndoStepOfItsOwnAndAnUndoNeverTakesBackAnother)
{
    open (SongBuilders::keysTracks (2), 0);
    // The shortcuts are pressed on the main component and not in the editor's window.
    auto& undoKeys = main();
    const auto pressUndo = [&] { UiInput::pressKey (undoKeys, juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0)); };
    const auto pressRedo = [&] { UiInput::pressKey (undoKeys, juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 0)); };

    // Mute, then an EQ drag of many moves: two steps; the undo takes back the drag alone.
    UiInput::click (inspector().muteButton, inspector().muteButton.getLocalBounds().getCentre());
    ASSERT_TRUE (song().tracks[0].muted);
    // Steps are counted from here, so the test doesn't depend on how many the song had before.
    const auto stepsAfterMute = WorkspaceTestSupport::undoSteps (main());
    inspector().showEQEditorForSelectedTrack();
    auto& gain = eq().getBand (1).gain;
    UiInput::drag (gain, { 2, 9 }, { gain.getWidth() - 3, 9 }, 12);
    main().timerCallback();   // the next tick sees the button up: the gesture has ended
    const auto moved = song().tracks[0].eq.midGainDb;
    ASSERT_GT (moved, 15.0f);
    EXPECT_EQ (WorkspaceTestSupport::undoSteps (main()), stepsAfterMute + 1) << "one step for the whole drag";

    pressUndo();
    EXPECT_TRUE (song().tracks[0].muted) << "the mute stays";
    EXPECT_FLOAT_EQ (song().tracks[0].eq.midGainDb, 0.0f);
    // The drag had switched the EQ on by its first move; that belongs to the same step and is
    // undone with the gain.
    EXPECT_FALSE (song().tracks[0].eq.eqEnabled);
    EXPECT_NEAR (eq().getBand (1).gain.getValue(), 0.0, 1.0e-6) << "the open editor shows the undone state";
    pressRedo();
    EXPECT_FLOAT_EQ (song().tracks[0].eq.midGainDb, moved);
    EXPECT_TRUE (song().tracks[0].muted);

    // Two drags one after the other are two steps; a run of keys is one, closed by its pause.
    const auto before = WorkspaceTestSupport::undoSteps (main());
    inspector().showCompEditorForSelectedTrack();
    UiInput::drag (comp().getSlider (CompWindow::CompContent::threshold), { 2, 10 }, { 40, 10 });
    // A tick after each drag lets the timer see that the button is up, which closes the gesture,
    // so the next drag begins a step of its own.
    main().timerCallback();
    UiInput::drag (comp().getSlider (CompWindow::CompContent::ratio), { 2, 10 }, { 80, 10 });
    main().timerCallback();
    EXPECT_EQ (WorkspaceTestSupport::undoSteps (main()), before + 2);

    // Sets a mark that shows whether a full change notice has gone out since; it is looked at
    // before and after the run's pause.
    WorkspaceTestSupport::markForFanOut (main());
    // Five moves to -0.5 with no tick and no time between them, so they count as one run, though
    // no mouse button marks its beginning or end.
    for (int i = 0; i < 5; ++i)
        inspector().panSlider.setValue (-0.1 * (i + 1), juce::sendNotificationSync);
    EXPECT_EQ (WorkspaceTestSupport::undoSteps (main()), before + 3) << "the pan run is one step";
    EXPECT_FALSE (WorkspaceTestSupport::fannedOut (main())) << "no fan-out while the run goes on";
    hub->clockMs += 600.0;
    main().timerCallback();
    EXPECT_TRUE (WorkspaceTestSupport::fannedOut (main())) << "one fan-out at its end";
    // The pause has closed the run, so this move can't be added to it.
    inspector().panSlider.setValue (0.5, juce::sendNotificationSync);
    EXPECT_EQ (WorkspaceTestSupport::undoSteps (main()), before + 4) << "the next run is a step of its own";

    pressUndo();
    // Back to the end of the first run, not to one of the values within it; the second undo takes
    // back that whole run.
    EXPECT_FLOAT_EQ (song().tracks[0].pan, -0.5f);
    pressUndo();
    EXPECT_FLOAT_EQ (song().tracks[0].pan, 0.0f);
    EXPECT_TRUE (song().tracks[0].muted);
}

TEST_F (EffectEditors, TheCompressorShowsAndKeepsEveryValueTheSongCanHoldAndAMoveChangesOnlyItsControl)
{
    auto start = SongBuilders::keysTracks (1);
    // Values towards the far ends of what the song accepts. A slider with a narrower range would
    // show them cut to its own limits and could store the cut value at the next move.
    start.tracks[0].comp = { true, -72.0f, 4.0f, 150.0f, 4200.0f, -20.0f };
    open (std::move (start), 0);
    inspector().showCompEditorForSelectedTrack();
    using P = CompWindow::CompContent;
    EXPECT_NEAR (comp().getSlider (P::threshold).getValue(), -72.0, 1.0e-4);
    EXPECT_NEAR (comp().getSlider (P::release).getValue(), 4200.0, 1.0e-3);
    EXPECT_NEAR (comp().getSlider (P::makeupGain).getValue(), -20.0, 1.0e-4);

    // Moves the ratio alone; the other four fields must keep what the song held, to the value.
    UiInput::drag (comp().getSlider (P::ratio), { 2, 10 }, { 60, 10 });
    const auto& stored = song().tracks[0].comp;
    EXPECT_NE (stored.ratio, 4.0f) << "the ratio moved";
    EXPECT_FLOAT_EQ (stored.thresholdDb, -72.0f);
    EXPECT_FLOAT_EQ (stored.attackMs, 150.0f);
    EXPECT_FLOAT_EQ (stored.releaseMs, 4200.0f);
    EXPECT_FLOAT_EQ (stored.makeupGainDb, -20.0f);

    // The ends of the stored ranges are reachable.
    const struct { P::Parameter parameter; ValueRange<float> range; } ends[] = {
        { P::threshold, TrackCompParams::kThresholdDbRange }, { P::release, TrackCompParams::kReleaseMsRange },
        { P::makeupGain, TrackCompParams::kMakeupGainDbRange }, { P::attack, TrackCompParams::kAttackMsRange },
    };
    // Compares each slider's ends with the record's own range constants, so a range changed in one
    // place and not in the other shows here.
    for (const auto& end : ends)
    {
        EXPECT_NEAR (comp().getSlider (end.parameter).getMinimum(), end.range.min, 1.0e-4) << end.parameter;
        EXPECT_NEAR (comp().getSlider (end.parameter).getMaximum(), end.range.max, 1.0e-4) << end.parameter;
    }
}

TEST_F (EffectEditors, EverySliderOfTheCompressorReverbAndDelayHasItsNameBesideIt)
{
    open (SongBuilders::keysTracks (1), 0);
    inspector().showCompEditorForSelectedTrack();
    inspector().showReverbEditorForSelectedTrack();
    inspector().showDelayEditorForSelectedTrack();

    // Paints an editor once and looks beside each of its sliders for a drawn name. An ASSERT in
    // here leaves just this function, so the other editors are still checked.
    const auto check = [] (juce::Component& content, std::vector<juce::Slider*> sliders, const char* name)
    {
        const auto image = UiInput::paintEntire (content);
        for (size_t k = 0; k < sliders.size(); ++k)
        {
            const auto bounds = sliders[k]->getBounds();
            // The strip searched below runs from x = 4 to 4 pixels before the slider: with a
            // slider at 90 it is 82 wide and ends at 86. The slider's own drawing therefore can't
            // pass for text.
            ASSERT_GE (bounds.getX(), 90) << name << " " << k << ": room for the name";
            // Text in the column left of the slider, level with it: brighter than the background.
            EXPECT_GT (UiInput::brightestIn (image, { 4, bounds.getY() - 2, bounds.getX() - 8, bounds.getHeight() + 4 }), 0.45f)
                << name << " " << k;
        }
    };
    using P = CompWindow::CompContent;
    check (comp(), { &comp().getSlider (P::threshold), &comp().getSlider (P::ratio), &comp().getSlider (P::attack),
                     &comp().getSlider (P::release), &comp().getSlider (P::makeupGain) }, "compressor");
    check (reverb(), { &reverb().getSlider (0), &reverb().getSlider (1), &reverb().getSlider (2), &reverb().getSlider (3) }, "reverb");
    check (delay(), { &delay().getSlider (0), &delay().getSlider (1), &delay().getSlider (2) }, "delay");
}
