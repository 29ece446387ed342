#include "support/RenderingPath.h"
#include "support/ScreenSize.h"
#include "widgets/CWaitDlg.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>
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

// On a 1400x900 screen with window frames the dialog stands centred on the window it
// disables, frame on frame, sized by its layout, and is the window modal to it: the one
// the desktop keeps on top and brings forward when the owner is clicked.
TEST(CWaitDlg, CentredOnItsOwnerAndModalToIt)
{
    if (!RunOnScreen(QSize(1400, 900)))
        return;
    QWidget owner;
    owner.setWindowTitle(QStringLiteral("系统检测"));
    auto *layout = new QVBoxLayout(&owner);
    layout->addWidget(new QLabel(QStringLiteral("重复性"), &owner));
    owner.setGeometry(300, 200, 760, 520);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    ASSERT_GT(owner.frameGeometry().height(), owner.height());   // the platform's frames

    CWaitDlg wait;
    ASSERT_TRUE(wait.Create(&owner));
    wait.SetStatus(QStringLiteral("正在测试..."));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&wait));
    EXPECT_EQ(wait.size(), wait.sizeHint().expandedTo(wait.minimumSize()));
    const QPoint offset = wait.frameGeometry().center() - owner.frameGeometry().center();
    EXPECT_LE(std::abs(offset.x()), 1) << offset.x();
    EXPECT_LE(std::abs(offset.y()), 1) << offset.y();
    EXPECT_GT(wait.frameGeometry().top(), owner.geometry().top());   // clear of the owner's title

    ASSERT_NE(wait.windowHandle(), nullptr);
    EXPECT_EQ(wait.windowHandle()->transientParent(), owner.windowHandle());
    EXPECT_EQ(QGuiApplication::modalWindow(), wait.windowHandle());
    EXPECT_TRUE(wait.isEnabled());
    EXPECT_FALSE(owner.isEnabled());
    EXPECT_TRUE(SaveScreenRendering({&owner, &wait}, QStringLiteral("wait-centred")));

    wait.DestroyWindow();
    EXPECT_EQ(QGuiApplication::modalWindow(), nullptr);
    EXPECT_TRUE(owner.isEnabled());
}
