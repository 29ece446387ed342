/*
 * Tests the tray view: which position a point hits, which icon a position shows, and how the view
 * reacts to hints, timer ticks and mouse buttons. The tests write position states and the queue
 * straight into the document, and the view works its icons out from them. Timer ticks are called
 * by hand, so nothing waits for real time. Positions are numbered from 1 on the tray but from 0 in
 * the code, so position 7 is index 6.
 */
#include "ScreenFixture.h"

#include "model/ItemMenuEntry.h"
#include "screens/CFlatView.h"
#include "screens/ScreenPictures.h"
#include "screens/TrayGeometry.h"
#include "support/WidgetInput.h"

class FlatView : public ScreenFixture
{
protected:
    // Marks the document as initialised, which makeDoc alone leaves to the test.
    TestDoc &ready(const char *model)
    {
        TestDoc &d = makeDoc(model);
        d.bInitDone = true;
        return d;
    }
    // A viewport point at tray coordinates (the view unscrolled).
    static QPoint Tray(int x, int y) { return QPoint(x, y) + TrayGeometry::kTrayOrigin; }
};

TEST_F(FlatView, HitsOnTheIconEdgesAndInOverlappingBoxes)
{
    using namespace TrayGeometry;
    // Position 1 of the 90 tray: (235, 440); both ends included.
    EXPECT_EQ(HitTest(90, {235, 440}), 0);
    // The far edge counts as inside: 235 + 26 = 261 and 440 + 26 = 466. One pixel further, the
    // next check misses.
    EXPECT_EQ(HitTest(90, {261, 466}), 0);
    EXPECT_EQ(HitTest(90, {262, 466}), -1);
    EXPECT_EQ(HitTest(90, {234, 440}), -1);
    EXPECT_EQ(HitTest(90, {26, 238}), 22);
    // Wherever two icon boxes meet, the lower index wins.
    for (int count : {45, 60, 90}) {
        const auto corners = Corners(count);
        ASSERT_EQ(int(corners.size()), count);
        for (int i = 0; i < count; ++i) {
            // The middle of the icon's own box. A neighbour with a lower index may cover it, but
            // one with a higher index must never win.
            const int hit = HitTest(count, corners[i] + QPoint(13, 13));
            EXPECT_LE(hit, i) << count << " " << i;
            for (int j = 0; j < i; ++j) {
                // The boxes are widened by one pixel to take in the far edge, which HitTest counts
                // as inside.
                if (IconBox(count, i).adjusted(0, 0, 1, 1).intersects(IconBox(count, j).adjusted(0, 0, 1, 1))
                    && IconBox(count, j).adjusted(0, 0, 1, 1).contains(corners[i])) {
                    EXPECT_EQ(HitTest(count, corners[i]), j) << count << " " << i;
                }
            }
        }
    }
    EXPECT_EQ(HitTest(90, {246, 245}), -1);   // the centre
}

TEST_F(FlatView, IconsByStateAndKind)
{
    TestDoc &d = ready("Delmo");
    CFlatView view(nullptr, &d);
    EXPECT_EQ(view.TrayPicture(), ScreenPictures::kTray90);
    EXPECT_TRUE(view.HasOverlay());
    EXPECT_EQ(view.FullSize(), QSize(572, 780));

    // Covers the choice of icon: state 0 has none, and states 1, 2 and 5 show plasma when the
    // code's lowest bit is set, as in 0x10001, and whole blood otherwise. In state 6 only the
    // over-limit mark decides, whatever the code.
    const struct
    {
        int state;
        quint32 code;
        bool over;
    } states[] = {{0, 0, false}, {1, 0, false}, {1, 1, false}, {2, 0, false}, {5, 0x10001, false},
                  {6, 0, false}, {6, 1, true}};
    for (int i = 0; i < int(std::size(states)); ++i) {
        d.holes[size_t(i)].nState = states[i].state;
        d.holes[size_t(i)].nCode = states[i].code;
        d.holes[size_t(i)].bOverLimit = states[i].over;
        d.holes[size_t(i)].nSerial = i + 1;
    }
    using namespace ScreenPictures;
    EXPECT_EQ(view.IconOf(0), 0);
    EXPECT_EQ(view.IconOf(1), kIconWholeBlood);
    EXPECT_EQ(view.IconOf(2), kIconPlasma);
    EXPECT_EQ(view.IconOf(3), kIconWholeBlood);
    EXPECT_EQ(view.IconOf(4), kIconPlasma);
    EXPECT_EQ(view.IconOf(5), kIconDone);
    EXPECT_EQ(view.IconOf(6), kIconOverLimit);
    view.resize(view.FullSize());
    Render(view, "tray-90");

    // Working positions hide in the blink's off phase; waiting ones stay.
    d.queue.Add(3);
    d.queue.Add(4);
    d.queue.Add(1);
    // Blinking starts in the off phase, so the working icon disappears at once and returns with
    // the first tick.
    view.SetBlink(true);
    EXPECT_FALSE(view.BlinkPhase());
    EXPECT_EQ(view.IconOf(3), 0);
    EXPECT_EQ(view.IconOf(1), kIconWholeBlood);
    view.OnBlinkTimer();
    EXPECT_TRUE(view.BlinkPhase());
    EXPECT_EQ(view.IconOf(3), kIconWholeBlood);

    makeDoc("Bexan");
    CFlatView tray45(nullptr, doc.get());
    EXPECT_EQ(tray45.TrayPicture(), ScreenPictures::kTray45);
    EXPECT_FALSE(tray45.HasOverlay());
    for (int i = 0; i < 45; ++i) {
        // The remainders mix all seven states with both kinds and the over-limit mark, to put many
        // combinations into one picture.
        doc->holes[size_t(i)].nState = i % 7;
        doc->holes[size_t(i)].nCode = (i % 2) ? 1 : 0;
        doc->holes[size_t(i)].bOverLimit = i % 3 == 0;
    }
    tray45.resize(tray45.FullSize());
    Render(tray45, "tray-45");
    makeDoc("Corin");
    CFlatView tray60(nullptr, doc.get());
    EXPECT_EQ(tray60.TrayPicture(), ScreenPictures::kTray60);
    tray60.resize(tray60.FullSize());
    Render(tray60, "tray-60");
}

TEST_F(FlatView, BlinkingEndsOnAnEmptyQueue)
{
    TestDoc &d = ready("Bexan");
    CFlatView view(nullptr, &d);
    d.queue.Add(0);
    d.holes[0].nState = 5;
    view.SetBlink(true);
    EXPECT_TRUE(view.IsBlinking());
    // Emptying the queue does not stop the blinking by itself; the next tick notices it. The phase
    // then ends on, so no icon is left hidden.
    d.queue.RemoveAll();
    view.OnBlinkTimer();
    EXPECT_FALSE(view.IsBlinking());
    EXPECT_TRUE(view.BlinkPhase());   // icons steady
}

TEST_F(FlatView, HintOneSelectsTheHeadAndStartsBlinking)
{
    TestDoc &d = ready("Bexan");
    CFlatView view(nullptr, &d);
    // Index 4 is added first and is therefore the head of the queue.
    d.queue.Add(4);
    d.queue.Add(9);
    d.holes[4].nState = 5;
    d.holes[9].nState = 1;
    d.UpdateAllViews(nullptr, CHemraDoc::HINT_POSITION_STATE, IDocumentView::IndexPayload(4));
    EXPECT_TRUE(view.IsBlinking());

    // A position that finishes while others wait makes the head current.
    d.holes[2].nState = 6;
    // The finished position is the current one and is not in the queue, so the move to 4 can only
    // come from the hint.
    d.nCurrentHole = 2;
    d.UpdateAllViews(nullptr, CHemraDoc::HINT_POSITION_STATE, IDocumentView::IndexPayload(2));
    EXPECT_EQ(d.nCurrentHole, 4);
}

TEST_F(FlatView, ClicksSelectAndRightClicksOpenTheMenuForThatPosition)
{
    TestDoc &d = ready("Bexan");
    CFlatView view(nullptr, &d);
    view.resize(view.FullSize());
    ASSERT_TRUE(WidgetInput::ShowActive(&view));
    QWidget *viewport = view.viewport();
    QList<int> menus;
    // Takes the place of the popup menu: it notes the position the menu was opened for and returns
    // the command the user would have picked.
    view.MenuHook = [&](int p, QPoint) {
        menus << p;
        return IDM_WHOLE_BLOOD_TEST;
    };

    // Off the positions: nothing.
    WidgetInput::Send(viewport, QEvent::MouseButtonRelease, Tray(246, 245), Qt::RightButton, Qt::NoButton);
    EXPECT_TRUE(menus.isEmpty());

    // The corner lies on the far edge, 26 pixels from the start in both directions, and still
    // belongs to the position.
    const QPoint seven = Tray(428 + 26, 295 + 26);   // position 7's bottom-right corner
    WidgetInput::Click(viewport, seven);
    EXPECT_EQ(d.nCurrentHole, 6);

    const QPoint three = Tray(317, 420);   // position 3's top-left corner
    // The local view hides the fixture's member of the same name, hence this->. Its list is
    // cleared so that the hint found below comes from the right click and not from the click
    // before.
    this->view.hints.clear();
    // The menu opens when the right button is released, so no button is held any more in this
    // event.
    WidgetInput::Send(viewport, QEvent::MouseButtonRelease, three, Qt::RightButton, Qt::NoButton);
    EXPECT_EQ(menus, QList<int>{2});
    EXPECT_EQ(d.nCurrentHole, 2);   // made current first (hint 3), then the command ran
    EXPECT_TRUE(this->view.kinds().contains(CHemraDoc::HINT_CURRENT_RECORD));
    EXPECT_EQ(d.holes[2].nState, 1);
    // Find returns the place in the queue; 0 is the head, as the queue was empty before the
    // command.
    EXPECT_EQ(d.queue.Find(2), 0);
}

TEST_F(FlatView, TemperatureOnlyWhileConnected)
{
    TestDoc &d = ready("Bexan");
    CFlatView view(nullptr, &d);
    view.resize(view.FullSize());
    d.fTemperature = 37.2f;
    // grab forces a paint, and the temperature is taken over while painting.
    view.grab();
    EXPECT_FLOAT_EQ(view.LastTemperature(), 37.2f);
    // Without pCmd the document counts as disconnected: the next paint leaves the last temperature
    // at 37.2 and ignores the new 36.0.
    d.pCmd.reset();
    d.fTemperature = 36.0f;
    view.grab();
    EXPECT_FLOAT_EQ(view.LastTemperature(), 37.2f);
}
