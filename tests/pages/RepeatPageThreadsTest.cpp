// "系统检测": the crossing times, the coefficient of variation and five repetitions on the
// simulated analyser.
#include "MeasureFixture.h"

#include "pages/CRepeatPage.h"
#include "platform/CSettingsStore.h"

#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

// A falling curve crosses 240 on the line through its straddling points; one that never
// falls through a level gives -1000; with several crossings the last counts.
TEST(RepeatTimes, Crossings)
{
    CPointArray raw;
    raw.Add(0, 300);
    raw.Add(1, 200);
    EXPECT_FLOAT_EQ(CRepeatPage::CrossingTime(raw, 240), 0.6f);
    EXPECT_EQ(CRepeatPage::CrossingTime(raw, 3), CRepeatPage::kNotFound);
    raw.Add(2, 250);
    raw.Add(3, 230);
    EXPECT_FLOAT_EQ(CRepeatPage::CrossingTime(raw, 240), 2.5f);
    EXPECT_FALSE(CRepeatPage::TimeSpread({1.5f}));
    EXPECT_FLOAT_EQ(*CRepeatPage::TimeSpread({1, 2, 3}), 1.0f);
}

// GetCV: 0 for one pair and for identical pairs; a worked example for two.
TEST(RepeatCV, Cases)
{
    CRepeatPage page(nullptr, nullptr);
    page.m_fits.Add(2, 1);
    EXPECT_EQ(page.GetCV(3), 0.0f);
    page.m_fits.Add(2, 1);
    EXPECT_EQ(page.GetCV(3), 0.0f);
    // At x = 1: values 9 and 16, mean 12.5, s = sqrt(24.5) = 4.9497.
    page.m_fits[1] = CPointF{3, 1};
    EXPECT_NEAR(page.GetCV(1), 4.9497f / 12.5f, 1e-5);
    EXPECT_FALSE(page.StartButton()->isEnabled());
}

class RepeatRun : public MeasureFixture
{
};

// Five repetitions of the same sample: five rows, the result text with the measured CVs;
// "Cheat" set to 1 changes nothing.
TEST_F(RepeatRun, FiveRepetitions)
{
    CSettingsStore(CSettingsStore::kWorkstation).WriteProfileInt("Settings", "Cheat", 1);
    int run = 0;
    ostrel->beforeRun = [&](int n) {
        run = n;
        const double c0 = n == 3 ? 2.2 : 2.0;
        sim.setTestScript(SimUnits::TestScript::cassonSample(c0, 1.0, {200, 150, 120, 100, 80, 60, 45, 30, 20, 10, 2}));
    };
    CRepeatPage page(doc->pCmd.get(), doc->pCalibration.get());
    page.resize(800, 450);
    page.show();
    ASSERT_TRUE(page.StartButton()->isEnabled());
    ASSERT_TRUE(page.OnStart());
    EXPECT_EQ(run, 5);
    ASSERT_EQ(page.List()->topLevelItemCount(), 5);
    ASSERT_EQ(page.m_fits.GetSize(), 5);
    // The third repetition keeps its own coefficients.
    EXPECT_GT(std::abs(page.m_fits[2].x - page.m_fits[0].x), 0.05f);
    const QString text = page.ResultLabel()->text();
    EXPECT_TRUE(text.startsWith("重复性: \n  3: " + QString::asprintf("%.2f%%", 100.0 * page.GetCV(3)))) << text.toStdString();
    EXPECT_TRUE(text.contains("时间标准偏差:")) << text.toStdString();
    EXPECT_GT(page.GetCV(3), 0.0f);
    Render(page, "calibration-repeatability");
}
