// "锥板标定" on the simulated analyser: measuring standards, the operator's edits and the
// sheet's OK.
#include "MeasureFixture.h"

#include "calibration/CCaliTesmar.h"
#include "pages/CCaliPage.h"
#include "document/DocumentCommands.h"
#include "pages/CPageDialogs.h"
#include "pages/CursorChart.h"
#include "support/WidgetInput.h"
#include "widgets/CInputDlg.h"
#include "widgets/CWaitDlg.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QTest>
#include <future>

class CaliPage : public MeasureFixture
{
protected:
    std::unique_ptr<CCaliPage> open(int level)
    {
        auto page = std::make_unique<CCaliPage>(doc.get(), doc->pCmd.get(), doc->pCalibration.get(), level);
        page->resize(800, 450);
        page->show();
        return page;
    }
    // The prompts are answered in turn with these texts (an empty list cancels).
    void answerPrompts(QStringList texts)
    {
        pageHost.answer = [this, texts](QDialog &d) mutable {
            prompts << static_cast<CInputDlg &>(d).strPrompt;
            if (texts.isEmpty())
                return int(QDialog::Rejected);
            static_cast<CInputDlg &>(d).valueEdit()->setText(texts.takeFirst());
            d.accept();
            return d.result();
        };
    }
    QStringList nominals(const CCaliPage &page) const
    {
        QStringList list;
        for (int i = 0; i < page.List()->topLevelItemCount(); ++i)
            list << page.List()->topLevelItem(i)->text(0);
        return list;
    }

    QStringList prompts;
};

// 0 and 40 are measured (0 makes the zero standard, 40 a second curve of the present
// one), 40.01 is refused before anything runs; live points are drawn on the UI thread.
TEST_F(CaliPage, NominalsAndCurves)
{
    auto page = open(0);
    ASSERT_EQ(nominals(*page), (QStringList{"2", "5", "10", "20", "40"}));
    const int curves = doc->pCalibration->GetCurveCount();

    answerPrompts({"40.01"});
    page->OnAdd();
    EXPECT_EQ(prompter().messages(), QStringList{"标称粘度值应在0 - 40mPa.s范围内!"});
    EXPECT_EQ(ostrel->runs.load(), 0);

    answerPrompts({"40"});
    page->OnAdd();
    EXPECT_EQ(ostrel->runs.load(), 1);
    EXPECT_EQ(doc->pCalibration->GetCurveCount(), curves + 1);
    EXPECT_EQ(nominals(*page).size(), 5);
    EXPECT_EQ(page->List()->currentItem()->text(0), "40");
    EXPECT_FALSE(page->LivePoints().empty());
    EXPECT_FALSE(page->PaintedOffUiThread());
    EXPECT_TRUE(doc->pCalibration->IsModified());

    answerPrompts({"0"});
    page->OnAdd();
    EXPECT_EQ(nominals(*page), (QStringList{"0", "2", "5", "10", "20", "40"}));
    ASSERT_TRUE(doc->pCalibration->GetZeroStandard());

    answerPrompts({});
    page->OnAdd();
    EXPECT_EQ(ostrel->runs.load(), 2);
    EXPECT_EQ(nominals(*page).size(), 6);
    Render(*page, "calibration-cone-plate");
}

// Cancelling the wait while the standard is measured discards the run: no curve, no change.
TEST_F(CaliPage, CancelledMeasurementAddsNothing)
{
    auto page = open(0);
    doc->pCalibration->SetModified(false);
    const int curves = doc->pCalibration->GetCurveCount();
    std::promise<void> pressed;
    ostrel->beforeRun = [&](int) {
        QMetaObject::invokeMethod(page.get(), [&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *wait = qobject_cast<CWaitDlg *>(w))
                    for (QPushButton *b : wait->findChildren<QPushButton *>())
                        b->click();
            pressed.set_value();
        }, Qt::QueuedConnection);
        pressed.get_future().wait();
    };
    answerPrompts({"20"});
    page->OnAdd();
    EXPECT_EQ(ostrel->runs.load(), 1);
    EXPECT_EQ(doc->pCalibration->GetCurveCount(), curves);
    EXPECT_FALSE(doc->pCalibration->IsModified());
    EXPECT_EQ(nominals(*page), (QStringList{"2", "5", "10", "20", "40"}));
}

// Below level 1000 the parameters are hidden and nothing measured can be overwritten; at
// 1000 delete and both coefficient prompts work, and the sheet's OK writes p0 to p2.
TEST_F(CaliPage, LevelsAndEdits)
{
    doc->pCalibration->SetModified(false);
    auto low = open(999);
    EXPECT_TRUE(low->Edit(CCaliPage::IDC_P0)->isHidden());
    EXPECT_FALSE(low->Button(CCaliPage::IDC_DELETE)->isEnabled());
    low->List()->setCurrentItem(low->List()->topLevelItem(0));
    low->OnDelete();
    low->OnModify();
    EXPECT_EQ(doc->pCalibration->GetStandardCount(), 5);
    EXPECT_TRUE(low->OnApply());
    EXPECT_FALSE(doc->pCalibration->IsModified());

    auto page = open(1000);
    EXPECT_FALSE(page->Edit(CCaliPage::IDC_P2)->isHidden());
    page->List()->setCurrentItem(page->List()->topLevelItem(1));
    answerPrompts({"3.5"});   // the second prompt is cancelled
    page->OnModify();
    EXPECT_EQ(prompts, (QStringList{"请输入参数1:", "请输入参数2:"}));
    EXPECT_EQ(page->List()->topLevelItem(1)->text(1), "3.5");
    EXPECT_EQ(doc->pCalibration->GetStandard(1).GetCoefficients()[0], 3.5f);
    EXPECT_TRUE(doc->pCalibration->IsModified());
    // A coefficient whose decay rate is not finite at every shear rate would be saved
    // but never read back: it is refused.
    prompter().clear();
    answerPrompts({"1e30"});
    page->OnModify();
    EXPECT_EQ(prompter().messages(),
              QStringList{"参数超出范围: 标准液在切变率 1 到 240 之间算不出有限的值, 参数没有更改."});
    EXPECT_EQ(page->List()->topLevelItem(1)->text(1), "3.5");
    EXPECT_EQ(doc->pCalibration->GetStandard(1).GetCoefficients()[0], 3.5f);

    page->OnDelete();
    EXPECT_EQ(nominals(*page), (QStringList{"2", "10", "20", "40"}));
    EXPECT_EQ(doc->pCalibration->GetStandardCount(), 4);

    page->Edit(CCaliPage::IDC_P2)->setText("x");
    EXPECT_FALSE(page->OnApply());
    page->Edit(CCaliPage::IDC_P2)->setText("0.25");
    EXPECT_TRUE(page->OnApply());
    EXPECT_EQ(doc->pCalibration->GetParam(2), 0.25f);
}

// Dragging in the plot moves the cursor over the cached chart; the readout gives the
// selected standard's decay rate there.
TEST_F(CaliPage, CursorReadout)
{
    auto page = open(0);
    page->List()->setCurrentItem(page->List()->topLevelItem(0));
    CursorChart *area = page->ChartArea();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    area->repaint();
    const int builds = area->CacheBuilds();
    const int x = int(page->m_chart.DevX(100.0f));
    QTest::mousePress(area, Qt::LeftButton, {}, QPoint(x, area->height() / 2));
    area->repaint();
    EXPECT_NEAR(page->m_fCursor, 100.0f, 3.0f);
    EXPECT_EQ(area->CacheBuilds(), builds);
    const float decay = doc->pCalibration->GetStandard(0).Evaluate(page->m_fCursor);
    EXPECT_EQ(page->Readout()->text(),
              QString::asprintf("切变率:%8.2f     定标值:%8.2f", double(page->m_fCursor), double(decay)));
}

// The sheet holds the page on a cone-plate model; OK is true, Cancel false.
TEST_F(CaliPage, SheetOkAndCancel)
{
    ASSERT_EQ(CHemraDoc::instance(), doc.get());
    CPageDialogs dialogs;
    int pages = 0;
    pageHost.answer = [&](QDialog &d) {
        pages = d.findChild<QTabWidget *>()->count();
        d.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        return d.result();
    };
    EXPECT_TRUE(dialogs.RunCalibrationSheet());
    EXPECT_EQ(pages, 3);
    pageHost.answer = nullptr;
    EXPECT_FALSE(dialogs.RunCalibrationSheet());
}

// After Cancel the page goes on handling events while the run in progress ends.
TEST_F(CaliPage, CancelKeepsTheWindowAlive)
{
    auto page = open(0);
    cancelThenPost();
    answerPrompts({"20"});
    page->OnAdd();
    EXPECT_TRUE(handledWhileRunning);
    EXPECT_EQ(ostrel->runs.load(), 1);
}

// A standard measured in the sheet and then cancelled: the document asks
// "标定参数已经改变, 是否保存?"; Yes keeps the new standard, No restores the calibration.
TEST_F(CaliPage, CancelledSheetAsksAboutAMeasuredStandard)
{
    CPageDialogs dialogs;
    doc->SetPageDialogs(&dialogs);
    const struct
    {
        int answer;
        const char *nominal;
        int kept;
    } cases[] = {{IDYES, "30", 1}, {IDNO, "35", 0}};
    for (const auto &c : cases) {
        prompter().clear();
        const int standards = doc->pCalibration->GetStandardCount();
        int added = 0;
        pageHost.answer = [&](QDialog &d) {
            if (auto *input = qobject_cast<CInputDlg *>(&d)) {
                input->valueEdit()->setText(c.nominal);
                d.accept();
                return d.result();
            }
            d.findChild<CCaliPage *>()->OnAdd();
            added = doc->pCalibration->GetStandardCount() - standards;
            d.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
            return d.result();
        };
        prompter().answer(c.answer);
        if (c.answer == IDYES)
            prompter().answer(IDNO);   // not into the analyser
        doc->OnCommand(ID_CALIBRATE);
        EXPECT_EQ(added, 1);
        ASSERT_FALSE(prompter().messages().isEmpty());
        EXPECT_EQ(prompter().messages().first(), "标定参数已经改变, 是否保存?");
        EXPECT_EQ(doc->pCalibration->GetStandardCount(), standards + c.kept) << c.nominal;
        EXPECT_FALSE(doc->pCalibration->IsModified());
    }
    doc->SetPageDialogs(nullptr);
}
