/*
 * Drives the auto-clean dialog as its caller and operator would: members set, dialog shown, digits
 * typed, then OK or Cancel, with the members compared afterwards.
 */
#include "widgets/CAutoCleanDlg.h"

#include "support/WidgetInput.h"

#include <QDir>
#include <QImage>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

// The caller's values are shown; typed values come back on OK within their ranges, and
// Cancel keeps the caller's.
TEST(CAutoCleanDlg, ValuesInAndOut)
{
    CAutoCleanDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), "自动清洗");
    EXPECT_EQ(dlg.nSamples, 0);
    EXPECT_EQ(dlg.nTimes, 0);
    dlg.nSamples = 12;
    dlg.nTimes = 3;
    // The members were set after construction, so the boxes can show 12 and 3 only because showing
    // reloads them.
    ASSERT_TRUE(WidgetInput::ShowActive(&dlg));
    EXPECT_EQ(dlg.samplesEdit()->value(), 12);
    EXPECT_EQ(dlg.timesEdit()->value(), 3);
    EXPECT_EQ(dlg.samplesEdit()->maximum(), 9999);
    EXPECT_EQ(dlg.timesEdit()->maximum(), 999);

    const QString folder = QStringLiteral(HEMRA_BINARY_DIR "/renderings/");
    QDir().mkpath(folder);
    ASSERT_TRUE(dlg.grab().save(folder + "auto_clean_dialog.png"));
    EXPECT_FALSE(QImage(folder + "auto_clean_dialog.png").isNull());

    // A key that would pass the maximum is refused: 1234 fits 9999 but 12345 does not, so 5 and 6
    // are dropped; 7777 stops at 777.
    const struct
    {
        const char *samples, *times;
        int nSamples, nTimes;
    } cases[] = {{"5", "2", 5, 2}, {"123456", "7777", 1234, 777}, {"0", "0", 0, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.samples);
        dlg.samplesEdit()->selectAll();
        dlg.samplesEdit()->clear();
        QTest::keyClicks(dlg.samplesEdit(), c.samples);
        dlg.timesEdit()->clear();
        QTest::keyClicks(dlg.timesEdit(), c.times);
        dlg.accept();
        EXPECT_EQ(dlg.nSamples, c.nSamples);
        EXPECT_EQ(dlg.nTimes, c.nTimes);
    }

    dlg.nSamples = 8;
    // The last accept hid the dialog, so this show loads the 8 before the box is changed to 40.
    dlg.show();
    dlg.samplesEdit()->setValue(40);
    dlg.reject();
    EXPECT_EQ(dlg.nSamples, 8);
}
