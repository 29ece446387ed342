#include "ScreenFixture.h"

#include "screens/CLiquidAlarmDlg.h"
#include "screens/CScreenServices.h"

#include <QPushButton>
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

TEST_F(LiquidAlarm, PlacedAtTheBottomRight)
{
    EXPECT_EQ(CLiquidAlarmDlg::PlaceIn(QRect(0, 0, 1920, 1040), QSize(240, 150)), QPoint(1676, 886));
}
