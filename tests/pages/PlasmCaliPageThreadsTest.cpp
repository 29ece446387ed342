// "毛细管标定": measuring a map point's reading in the capillary and writing the map.
#include "MeasureFixture.h"

#include "calibration/CCaliTesmar.h"
#include "pages/CPlasmCaliPage.h"

#include <QLineEdit>
#include <QRadioButton>

class PlasmCali : public MeasureFixture
{
};

// The reading of the chosen point comes from one capillary run (code 0x10001); OK writes
// both points and marks the calibration changed; a bad entry keeps the page.
TEST_F(PlasmCali, MeasureAndApply)
{
    sim.setCapillaryReading(1500);
    doc->pCalibration->SetModified(false);
    CPlasmCaliPage page(doc.get(), doc->pCmd.get(), doc->pCalibration.get(), 1000);
    page.show();
    EXPECT_EQ(page.Edit(CPlasmCaliPage::IDC_READING2)->text(), "2000");
    page.Radio(1)->setChecked(true);
    page.OnMeasure();
    EXPECT_EQ(ostrel->runs.load(), 1);
    EXPECT_EQ(page.Edit(CPlasmCaliPage::IDC_READING2)->text(), "1500");
    EXPECT_EQ(doc->pCalibration->GetMapMeasured(1), 2000.0f);   // only OK writes

    page.Edit(CPlasmCaliPage::IDC_NOMINAL1)->setText("abc");
    EXPECT_FALSE(page.OnApply());
    EXPECT_FALSE(doc->pCalibration->IsModified());
    page.Edit(CPlasmCaliPage::IDC_NOMINAL1)->setText("1.5");
    EXPECT_TRUE(page.OnApply());
    EXPECT_EQ(doc->pCalibration->GetMapNominal(0), 1.5f);
    EXPECT_EQ(doc->pCalibration->GetMapMeasured(1), 1500.0f);
    EXPECT_TRUE(doc->pCalibration->IsModified());
    Render(page, "calibration-capillary-map");
}

// Below level 1000 the map can be measured but not typed over.
TEST_F(PlasmCali, LowLevelCannotType)
{
    CPlasmCaliPage page(doc.get(), doc->pCmd.get(), doc->pCalibration.get(), 999);
    EXPECT_TRUE(page.Edit(CPlasmCaliPage::IDC_NOMINAL1)->isReadOnly());
    EXPECT_TRUE(page.Edit(CPlasmCaliPage::IDC_READING2)->isReadOnly());
    CPlasmCaliPage offline(doc.get(), nullptr, doc->pCalibration.get(), 1000);
    offline.OnMeasure();
    EXPECT_EQ(prompter().messages(), QStringList{"未联机!"});
}

// A map whose two readings are equal gives no capillary result: OK is refused with a
// message, and the stored map stays as it was.
TEST_F(PlasmCali, EqualReadingsAreRefused)
{
    sim.setCapillaryReading(1000);
    CPlasmCaliPage page(doc.get(), doc->pCmd.get(), doc->pCalibration.get(), 1000);
    page.show();
    page.Radio(1)->setChecked(true);
    page.OnMeasure();   // point 2 now reads as point 1 does
    ASSERT_EQ(page.Edit(CPlasmCaliPage::IDC_READING2)->text(), "1000");
    EXPECT_FALSE(page.OnApply());
    EXPECT_EQ(prompter().messages(), QStringList{CPlasmCaliPage::kEqualReadingsMessage});
    EXPECT_EQ(doc->pCalibration->GetMapMeasured(1), 2000.0f);
    EXPECT_FALSE(doc->pCalibration->IsMapDegenerate());
    page.Edit(CPlasmCaliPage::IDC_READING2)->setText("1800");
    EXPECT_TRUE(page.OnApply());
    EXPECT_EQ(doc->pCalibration->GetMapMeasured(1), 1800.0f);
}
