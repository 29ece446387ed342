#include "widgets/CWaitDlg.h"

#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

TEST(CWaitDlg, PercentageText)
{
    struct Case
    {
        int lower, upper, value;
        const char *text;
    };
    const Case cases[] = {
        {0, 200, 150, "75%"},
        {0, 200, 200, "100%"},
        {0, 100, 150, "50%"},   // past the upper end: p mod 100
        {0, 100, 0, "0%"},
        {50, 150, 100, "50%"},
        {10, 10, 10, "0%"},     // an empty range never divides
        {10, 10, 99, "0%"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CWaitDlg::PercentText(c.value, c.lower, c.upper), c.text)
            << c.lower << ".." << c.upper << " at " << c.value;
}

TEST(CWaitDlg, PositionsStepsAndCancelCollectedOnce)
{
    QWidget owner;
    owner.show();
    CWaitDlg dlg;
    ASSERT_TRUE(dlg.Create(&owner));
    EXPECT_EQ(dlg.windowTitle(), "请稍候");
    EXPECT_FALSE(owner.isEnabled());
    EXPECT_EQ(dlg.PercentShown(), " 0 %");

    dlg.SetRange(0, 200);
    EXPECT_EQ(dlg.SetPos(150), 0);
    EXPECT_EQ(dlg.PercentShown(), "75%");
    dlg.SetStep(50);
    EXPECT_EQ(dlg.StepIt(), 150);
    EXPECT_EQ(dlg.PercentShown(), "100%");
    dlg.SetStatus("吸入清洗液...");
    EXPECT_EQ(dlg.StatusShown(), "吸入清洗液...");

    // Cancel leaves the dialog open and is collected by the next poll only.
    QPushButton *cancel = dlg.findChild<QPushButton *>("IDCANCEL");
    ASSERT_NE(cancel, nullptr);
    cancel->click();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(dlg.CheckCancelButton());
    EXPECT_FALSE(dlg.CheckCancelButton());
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(dlg.CheckCancelButton());

    dlg.DestroyWindow();
    EXPECT_TRUE(owner.isEnabled());
    EXPECT_FALSE(dlg.isVisible());
}

TEST(CWaitDlg, OwnerDisabledBeforeStaysDisabled)
{
    QWidget owner;
    owner.show();
    owner.setEnabled(false);
    {
        CWaitDlg dlg("维护");
        ASSERT_TRUE(dlg.Create(&owner));
        EXPECT_EQ(dlg.windowTitle(), "维护");
        EXPECT_FALSE(dlg.bOwnerDisabled);
        dlg.DestroyWindow();
    }
    EXPECT_FALSE(owner.isEnabled());

    // The destructor gives the owner back too.
    owner.setEnabled(true);
    {
        CWaitDlg dlg;
        ASSERT_TRUE(dlg.Create(&owner));
        EXPECT_FALSE(owner.isEnabled());
    }
    EXPECT_TRUE(owner.isEnabled());
}
