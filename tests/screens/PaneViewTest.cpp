/*
 * Drives CPaneView against a test document and checks that buttons, hints and timer handlers keep
 * the document's nMode in step with the pane's enabled state, blinking button and progress bar.
 * The document comes from single(), whose command object writes what it is asked into the shared
 * calls list; the pane is then built on it and given OnInitialUpdate before anything is checked.
 * Timer handlers are called directly, so no test waits for real time. Where a start has to be
 * refused, the command object is dropped and an IDNO is queued for the prompt beforehand.
 */
#include "ScreenFixture.h"

#include "document/DocumentSettings.h"
#include "model/AppSettings.h"
#include "platform/CSettingsStore.h"
#include "platform/HemraWindow.h"
#include "screens/CPaneView.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QProgressBar>
#include <QPushButton>

// A command object that also records the cutting disc.
struct DiscCmd : RecordingCmd
{
    using RecordingCmd::RecordingCmd;
    // Logs only the flag, as "Disc 1" or "Disc 0", and drops the second argument, so tests can
    // pick these entries out with calls.filter("Disc").
    bool SetCuttingDisc(bool on, int) override
    {
        calls << QString("Disc %1").arg(int(on));
        return true;
    }
};

class PaneView : public ScreenFixture
{
protected:
    // Gives the document a DiscCmd and marks initialisation done. The document owns the command
    // object; cmd is only a borrowed pointer and must not be used after a test resets d.pCmd.
    TestDoc &single(const char *model)
    {
        TestDoc &d = makeDoc(model, false);
        auto owned = std::make_unique<DiscCmd>(calls);
        cmd = owned.get();
        d.pCmd = std::move(owned);
        d.bInitDone = true;
        return d;
    }
    // Opens the store anew for each read, so the result is what the pane really saved and not its
    // own state. The default -1 tells a missing entry from a saved 0 or 1.
    int autoCleanSetting() const
    {
        const CSettingsStore store(CSettingsStore::kWorkstation);
        return store.GetProfileInt(AppSettings::kSettings, DocumentSettings::kAutoClean, -1);
    }
};

TEST_F(PaneView, SetsAndClearsTheDocumentsPane)
{
    TestDoc &d = single("AvrelPlus");
    {
        CPaneView pane(nullptr, &d);
        pane.OnInitialUpdate();
        EXPECT_EQ(d.pPane, &pane);
        EXPECT_TRUE(pane.Button(CPaneView::IDC_CAPILLARY_PLASMA)->isVisibleTo(&pane));
        EXPECT_TRUE(pane.AutoClean()->isChecked());   // "AutoClean" defaults to 1
        pane.AutoClean()->click();
        // Checked while the pane still exists: the click itself has to save the setting, not the
        // destructor.
        EXPECT_EQ(autoCleanSetting(), 0);
        EXPECT_EQ(pane.FaceOf(pane.Button(CPaneView::IDC_WHOLE_BLOOD)), CPaneView::kFace);
    }
    // The pane was a local object, so the document would hold a dangling pointer if the destructor
    // did not clear pPane.
    EXPECT_EQ(d.pPane, nullptr);
    EXPECT_EQ(autoCleanSetting(), 0);

    TestDoc &plain = single("Avrel");
    CPaneView pane(nullptr, &plain);
    pane.OnInitialUpdate();
    EXPECT_FALSE(pane.AutoClean()->isChecked());
    EXPECT_FALSE(pane.Button(CPaneView::IDC_CAPILLARY_PLASMA)->isVisibleTo(&pane));
    EXPECT_FALSE(pane.Button(CPaneView::IDC_CLEAN_CAPILLARY)->isVisibleTo(&pane));
}

TEST_F(PaneView, TestsDisableThePaneAndBlinkUntilHintOne)
{
    TestDoc &d = single("AvrelPlus");
    CPaneView pane(nullptr, &d);
    pane.OnInitialUpdate();
    pane.Button(CPaneView::IDC_CAPILLARY_PLASMA)->click();
    EXPECT_EQ(d.nMode, 5);
    EXPECT_TRUE(calls.contains("StartTest 10001 0"));
    EXPECT_FALSE(pane.IsPaneEnabled());
    EXPECT_EQ(pane.BlinkingButton(), pane.Button(CPaneView::IDC_CAPILLARY_PLASMA));
    EXPECT_TRUE(pane.Progress()->isVisibleTo(&pane));

    // Blink phases alternate the face.
    pane.OnBlinkTimer();
    EXPECT_EQ(pane.FaceOf(pane.BlinkingButton()), CPaneView::kBlink);
    pane.OnBlinkTimer();
    EXPECT_EQ(pane.FaceOf(pane.BlinkingButton()), CPaneView::kFace);

    // Hint 1 for any position enables the pane and stops the blinking.
    d.UpdateAllViews(nullptr, CHemraDoc::HINT_POSITION_STATE, IDocumentView::IndexPayload(0));
    EXPECT_TRUE(pane.IsPaneEnabled());
    EXPECT_EQ(pane.BlinkingButton(), nullptr);
    EXPECT_FALSE(pane.IsBlinkTimerActive());
    EXPECT_FALSE(pane.Progress()->isVisibleTo(&pane));

    // Whole blood: progress 0 to 600 in its colour, fed by hints 5 and 13.
    pane.OnWholeBloodTest();
    EXPECT_EQ(d.nMode, 1);
    EXPECT_EQ(pane.Progress()->maximum(), 600);
    EXPECT_EQ(pane.ProgressColour(), QColor(114, 51, 51));
    CPointF live{123.7f, 5.0f};
    d.UpdateAllViews(nullptr, CHemraDoc::HINT_LIVE_POINT, &live);
    // The expected 477 equals the maximum 600 less 123, which is x without its fraction.
    EXPECT_EQ(pane.Progress()->value(), 477);
    CPointF reading{1.5f, 99.9f};
    d.UpdateAllViews(nullptr, CHemraDoc::HINT_LIVE_READING, &reading);
    EXPECT_EQ(pane.Progress()->value(), 201);
}

TEST_F(PaneView, ARefusedStartChangesNothing)
{
    TestDoc &d = single("Avrel");
    d.pCmd.reset();
    prompter().answer(IDNO);   // not connected; the operator declines to connect
    CPaneView pane(nullptr, &d);
    pane.OnInitialUpdate();
    pane.OnPlasmaTest();
    EXPECT_EQ(d.nMode, 0);
    EXPECT_TRUE(pane.IsPaneEnabled());
    // Each attempt to start asks again, so each one needs its own queued answer.
    prompter().answer(IDNO);
    EXPECT_EQ(pane.OnClean(), 0);
    EXPECT_TRUE(pane.IsPaneEnabled());
    prompter().answer(IDNO);
    EXPECT_EQ(pane.SetAssistedSampling(true), 0);
    EXPECT_EQ(d.nMode, 0);
}

TEST_F(PaneView, AssistedSamplingEndsByItselfEvenWithoutTheAnalyser)
{
    TestDoc &d = single("Avrel");
    CPaneView pane(nullptr, &d);
    pane.OnInitialUpdate();
    pane.Button(CPaneView::IDC_SAMPLING)->click();
    EXPECT_EQ(d.nMode, 3);
    EXPECT_TRUE(pane.IsSamplingTimerActive());
    EXPECT_EQ(calls.filter("Disc"), QStringList{"Disc 1"});
    EXPECT_EQ(pane.Progress()->maximum(), 10000);
    // The timer that alternates the button's face also advances the sampling bar, so calling its
    // handler twice gives 2 x 800 = 1600.
    pane.OnBlinkTimer();
    pane.OnBlinkTimer();
    EXPECT_EQ(pane.Progress()->value(), 1600);   // 800 of 10000 a blink

    // The analyser has gone meanwhile: timer 1 still ends it, asking nothing.
    d.pCmd.reset();
    // Without a command object a start would prompt, as ARefusedStartChangesNothing shows. The end
    // of sampling must not, which the empty message list below proves.
    calls.clear();
    pane.OnSamplingTimer();
    EXPECT_EQ(d.nMode, 0);
    EXPECT_TRUE(pane.IsPaneEnabled());
    EXPECT_FALSE(pane.IsSamplingTimerActive());
    EXPECT_TRUE(prompter().messages().isEmpty());
}

TEST_F(PaneView, DestructionEndsAssistedSampling)
{
    TestDoc &d = single("Avrel");
    {
        CPaneView pane(nullptr, &d);
        pane.OnInitialUpdate();
        ASSERT_EQ(pane.SetAssistedSampling(true), 1);
        // Drops the "Disc 1" of the start, so that the "Disc 0" found below can only come from the
        // destructor.
        calls.clear();
    }
    EXPECT_EQ(d.nMode, 0);
    EXPECT_EQ(calls.filter("Disc"), QStringList{"Disc 0"});
    EXPECT_EQ(d.pPane, nullptr);
}

TEST_F(PaneView, AutomaticCleaningFollowsTheTestsChannel)
{
    TestDoc &d = single("AvrelPlus");
    CPaneView pane(nullptr, &d);
    pane.OnInitialUpdate();
    // The pane reads the channel from the position's code. With the capillary bit set it must
    // choose the capillary cleaning, mode 6 with its own button, and not the cell's, which is mode
    // 4.
    d.holes[0].nCode = kCapillaryChannel | 1u;
    EXPECT_EQ(d.HintInt(CHemraDoc::HINT_BEFORE_AUTOCLEAN), 1);
    EXPECT_TRUE(calls.contains("Clean -1 1 1"));
    EXPECT_EQ(d.nMode, 6);
    EXPECT_EQ(pane.BlinkingButton(), pane.Button(CPaneView::IDC_CLEAN_CAPILLARY));
    EXPECT_EQ(pane.ProgressColour(), QColor(0, 0, 255));

    // Without a capillary unit it is always the cell's cleaning; the veto comes even when
    // the cleaning cannot start.
    TestDoc &plain = single("Avrel");
    CPaneView other(nullptr, &plain);
    other.OnInitialUpdate();
    plain.holes[0].nCode = kCapillaryChannel | 1u;
    // With no command object and the prompt declined, nMode stays 0, yet the hint must still
    // return 1.
    plain.pCmd.reset();
    prompter().answer(IDNO);
    EXPECT_EQ(plain.HintInt(CHemraDoc::HINT_BEFORE_AUTOCLEAN), 1);
    EXPECT_EQ(plain.nMode, 0);
}

TEST_F(PaneView, RecreatedWhileCleaningComesUpBlinking)
{
    TestDoc &d = single("Avrel");
    // The mode is set before the pane exists and no hint follows, so OnInitialUpdate has to work
    // out the disabled, blinking state from the document alone.
    d.nMode = 4;
    CPaneView pane(nullptr, &d);
    pane.OnInitialUpdate();
    EXPECT_FALSE(pane.IsPaneEnabled());
    EXPECT_EQ(pane.BlinkingButton(), pane.Button(CPaneView::IDC_CLEAN));

    // A capillary mode on a model without the unit has no button: the pane stays enabled.
    d.nMode = 6;
    CPaneView other(nullptr, &d);
    other.OnInitialUpdate();
    EXPECT_TRUE(other.IsPaneEnabled());
}

// The cleaning's progress, as the command layer reports it to the document, reaches the
// pane although the cleaning has disabled it.
TEST_F(PaneView, CleaningProgressReachesTheDisabledPane)
{
    TestDoc &d = single("Avrel");
    CPaneView pane(nullptr, &d);
    pane.OnInitialUpdate();
    ASSERT_EQ(pane.OnClean(), 1);
    ASSERT_FALSE(pane.IsPaneEnabled());
    // With true the number becomes the bar's maximum, with false its position. Both are checked
    // only after the event loop has run, so that posted updates have arrived.
    d.ShowCleanProgress(true, 20);
    d.ShowCleanProgress(false, 7);
    QCoreApplication::processEvents();
    EXPECT_EQ(pane.Progress()->maximum(), 20);
    EXPECT_EQ(pane.Progress()->value(), 7);
}

TEST_F(PaneView, ProgressTakesPostedMessages)
{
    TestDoc &d = single("Avrel");
    CPaneView pane(nullptr, &d);
    pane.OnInitialUpdate();
    pane.OnClean();
    // PBM_SETRANGE packs the minimum into the low word of lParam and the maximum into the high
    // word, so 250 << 16 means 0 to 250.
    ASSERT_EQ(PostMessage(pane.ProgressBar(), PBM_SETRANGE, 0, LPARAM(250) << 16), 1);
    ASSERT_EQ(PostMessage(pane.ProgressBar(), PBM_SETPOS, 75, 0), 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(pane.Progress()->maximum(), 250);
    EXPECT_EQ(pane.Progress()->value(), 75);
    pane.resize(700, CPaneView::kDesignHeight);
    Render(pane, "operation-pane");
}
