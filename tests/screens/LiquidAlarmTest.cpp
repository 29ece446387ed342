#include "ScreenFixture.h"
#include "document/CmdFixture.h"

#include "screens/CLiquidAlarmDlg.h"
#include "screens/CScreenServices.h"

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolButton>

namespace {

// Lets posted closes and deferred deletions run.
void Settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

int AlertWindows()
{
    int count = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        count += qobject_cast<CLiquidAlarmDlg *>(w) && w->isVisible();
    return count;
}

} // namespace

class LiquidAlarm : public ScreenFixture
{
protected:
    void TearDown() override
    {
        if (CLiquidAlarmDlg *alert = CLiquidAlarmDlg::Current())
            delete alert;
        ScreenFixture::TearDown();
    }
};

TEST_F(LiquidAlarm, TheMessageListsEveryProblem)
{
    EXPECT_EQ(CLiquidAlarmDlg::MessageFor(0b011), "液面警告！\n\n清洗液1缺液。\n清洗液2缺液。\n废液溢出。\n\n按此确认");
    EXPECT_EQ(CLiquidAlarmDlg::MessageFor(0b101), "液面警告！\n\n清洗液1缺液。\n\n按此确认");
    EXPECT_EQ(CLiquidAlarmDlg::MessageFor(0b100), "液面警告！\n\n\n按此确认");
}

TEST_F(LiquidAlarm, OneAlertAtATimeKeepingItsText)
{
    TestDoc &d = makeDoc("Bexani");
    d.nLiquid = 0b101;
    CScreenServices services;
    services.ShowLiquidAlarm();
    CLiquidAlarmDlg *alert = CLiquidAlarmDlg::Current();
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(alert->windowTitle(), "液面警告");
    EXPECT_TRUE(alert->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(alert->windowFlags() & Qt::Tool);

    // Bit 1 too while it is open: a second call is ignored and the text stays.
    d.nLiquid = 0b111;
    services.ShowLiquidAlarm();
    EXPECT_EQ(CLiquidAlarmDlg::Current(), alert);
    EXPECT_EQ(alert->Link()->text(), "液面警告！\n\n清洗液1缺液。\n\n按此确认");
    EXPECT_TRUE(screenHost.posted.isEmpty());

    // Faded in to 180/255.
    QTest::qWait(400);
    EXPECT_NEAR(alert->windowOpacity(), 180.0 / 255.0, 0.01);
    Render(*alert, "liquid-alarm");
}

TEST_F(LiquidAlarm, ClickingTheTextAcknowledgesOnce)
{
    TestDoc &d = makeDoc("Bexani");
    d.nLiquid = 0b011;
    ShowLiquidAlarm();
    QPointer<CLiquidAlarmDlg> alert = CLiquidAlarmDlg::Current();
    ASSERT_TRUE(alert);
    alert->Link()->click();
    EXPECT_TRUE(alert);   // the close is posted
    Settle();
    EXPECT_FALSE(alert);
    EXPECT_EQ(CLiquidAlarmDlg::Current(), nullptr);
    EXPECT_EQ(screenHost.posted, QList<int>{32874});

    // A new alert can come now, with the bits of this moment.
    d.nLiquid = 0b110;
    ShowLiquidAlarm();
    ASSERT_NE(CLiquidAlarmDlg::Current(), nullptr);
    EXPECT_EQ(CLiquidAlarmDlg::Current()->Message(), "液面警告！\n\n清洗液2缺液。\n\n按此确认");
}

TEST_F(LiquidAlarm, TheCloseBoxAcknowledgesAsTheTextDoes)
{
    makeDoc("Bexani").nLiquid = 0b001;
    ShowLiquidAlarm();
    QPointer<CLiquidAlarmDlg> alert = CLiquidAlarmDlg::Current();
    ASSERT_TRUE(alert);
    alert->CloseBox()->click();
    Settle();
    EXPECT_FALSE(alert);
    EXPECT_EQ(screenHost.posted, QList<int>{32874});
}

// The real enqueue step on a low reading reaches the real popup through the document and
// the screen services; offering again while it is still low adds no second window.
TEST_F(LiquidAlarm, TheEnqueueStepOpensOnePopupAndItsCloseAcknowledgesOnce)
{
    TestDoc &d = makeDoc("Bexani", false);
    QStringList log;
    auto owned = std::make_unique<ScriptedCmd>(log);
    ScriptedCmd &cmd = *owned;
    d.SetCommand(std::move(owned));
    CScreenServices services;
    d.SetScreenServices(&services);
    d.holes[1].nState = 1;
    d.queue.Add(1);
    d.nLiquid = 0b011;   // both solutions low, waste full
    d.bLiquidRead = true;

    cmd.Enqueue(1);
    EXPECT_TRUE(bool(d.bPaused));
    EXPECT_TRUE(d.seams.contains("AlarmOn"));
    EXPECT_TRUE(log.isEmpty());   // not taken
    QPointer<CLiquidAlarmDlg> alert = CLiquidAlarmDlg::Current();
    ASSERT_TRUE(alert);
    EXPECT_EQ(AlertWindows(), 1);
    EXPECT_TRUE(alert->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(alert->windowType(), Qt::Tool);
    EXPECT_EQ(alert->Message(), CLiquidAlarmDlg::MessageFor(0b011));
    const QRect available = alert->screen()->availableGeometry();
    EXPECT_EQ(alert->pos(), CLiquidAlarmDlg::PlaceIn(available, alert->size()));
    EXPECT_TRUE(available.contains(alert->frameGeometry()));

    d.SetPaused(false);   // offers the queue again: still low
    EXPECT_TRUE(bool(d.bPaused));
    EXPECT_EQ(CLiquidAlarmDlg::Current(), alert);
    EXPECT_EQ(AlertWindows(), 1);
    EXPECT_TRUE(screenHost.posted.isEmpty());

    // The link and then the close box before the posted close runs: one acknowledgement.
    alert->Link()->click();
    alert->CloseBox()->click();
    Settle();
    EXPECT_FALSE(alert);
    EXPECT_EQ(AlertWindows(), 0);
    EXPECT_EQ(screenHost.posted, QList<int>{32874});
}

TEST_F(LiquidAlarm, PlacedAtTheBottomRight)
{
    EXPECT_EQ(CLiquidAlarmDlg::PlaceIn(QRect(0, 0, 1920, 1040), QSize(240, 150)), QPoint(1676, 886));
}
