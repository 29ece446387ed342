// The normal values dialog on the delivered Data.mdb of a started workstation.
#include "StartedApp.h"

#include "app/CNormalItem.h"
#include "app/CNormalItemValue.h"
#include "app/CSetNormalDlg.h"
#include "model/AppSettings.h"
#include "model/CItemSet.h"
#include "model/CShearRateSet.h"
#include "widgets/CPropertyGrid.h"

#include "support/RenderingPath.h"
#include "support/WidgetInput.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace {

// Gives the tests a view of the database that does not pass through the dialog, and a short way to
// edit a line. Comparing both sides shows that a change was stored as well as displayed.
class SetNormal : public StartedApp
{
protected:
    // "male,female" of an item as stored.
    QString stored(const QString &name)
    {
        CItemSet set(app.pDataDb.get());
        set.SetFilter(QStringLiteral("[Name] = ?"), {name});
        set.Open();
        return set.IsEOF() ? QStringLiteral("<none>") : set.m_MaleNormal + ',' + set.m_FemaleNormal;
    }
    static void edit(QTreeWidgetItem *line, const QString &text)
    {
        ASSERT_NE(line, nullptr);
        line->setText(CPropertyGrid::kValueColumn, text);   // what the in-place editor commits
    }
    static QStringList topGroups(CSetNormalDlg &dlg)
    {
        QStringList names;
        for (int i = 0; i < dlg.grid()->tree()->topLevelItemCount(); ++i)
            names << dlg.grid()->tree()->topLevelItem(i)->text(0);
        return names;
    }
};

} // namespace

// Follows one measured item through three ways of changing it: the in-place editor, its combined
// line, and finally a derived item that must not start a recomputation.
TEST_F(SetNormal, TypedRangeIsStoredTrimmedAndShownOnItsItem)
{
    CSetNormalDlg dlg(app);
    ASSERT_TRUE(WidgetInput::ShowActive(&dlg));
    const QStringList groups = topGroups(dlg);
    EXPECT_TRUE(groups.contains("测试结果"));
    EXPECT_TRUE(groups.contains("换算结果"));
    EXPECT_FALSE(groups.contains("系统"));
    EXPECT_FALSE(groups.contains("基本信息"));

    auto *item = dynamic_cast<CNormalItem *>(dlg.Line("测试结果", "压积"));
    ASSERT_NE(item, nullptr);
    // Through the grid's own editor.
    QTreeWidget *tree = dlg.grid()->tree();
    tree->setCurrentItem(item->male(), CPropertyGrid::kValueColumn);
    tree->editItem(item->male(), CPropertyGrid::kValueColumn);
    // The open in-place editor is a child of the tree's viewport, which is how it can be found
    // here.
    auto *editor = tree->viewport()->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    editor->setText(" 3-5 ");
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    // The blanks around "3-5" are gone and the female half keeps its former value, since the male
    // line alone was edited.
    EXPECT_EQ(stored("压积"), "3-5,0.37-0.48");
    EXPECT_EQ(item->text(CPropertyGrid::kValueColumn), "3-5,0.37-0.48");
    EXPECT_EQ(item->male()->text(CPropertyGrid::kValueColumn), "3-5");
    EXPECT_TRUE(dlg.grid()->descriptionLabel()->text().contains("男正常值, 如0-100"));

    // The item's own line splits at the comma.
    edit(item, "0.41-0.5, 0.38-0.47");
    // The blank after the comma is trimmed as well, so both halves are stored without padding.
    EXPECT_EQ(stored("压积"), "0.41-0.5,0.38-0.47");

    // A derived index: stored, no recomputation.
    QCoreApplication::processEvents();
    // Taken after the events have run, so that the derivation queued by the measured edits above
    // is already counted and the comparison below concerns the next edit alone.
    const int before = dlg.derivations();
    edit(dynamic_cast<CNormalItem *>(dlg.Line("换算结果", "纤维蛋白原"))->female(), "2-5");
    QCoreApplication::processEvents();
    EXPECT_EQ(stored("纤维蛋白原"), "2.00-4.00,2-5");
    EXPECT_EQ(dlg.derivations(), before);

    // Esc closes as OK: every change is already stored.
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(stored("压积"), "0.41-0.5,0.38-0.47");
    EXPECT_TRUE(prompter().messages().isEmpty());
}

// Edits of measured items queue one derivation instead of running it each time. The counter shows
// this: three edits leave it at 0, and one pass of the event loop brings it to 1.
TEST_F(SetNormal, BurstOfMeasuredEditsDerivesOnceAndRefreshesTheDerivedLines)
{
    CSetNormalDlg dlg(app);
    auto *derived = dynamic_cast<CNormalItem *>(dlg.Line("换算结果", "全血高切还原粘度"));
    ASSERT_NE(derived, nullptr);
    // Both halves are empty before any derivation.
    EXPECT_EQ(derived->text(CPropertyGrid::kValueColumn), ",");

    auto *plasma = dynamic_cast<CNormalItem *>(dlg.Line("测试结果", "血浆粘度"));
    ASSERT_NE(plasma, nullptr);
    edit(plasma->male(), "1.2-1.6");
    edit(plasma->female(), "1.2-1.7");
    auto *rate200 = dynamic_cast<CNormalItem *>(dlg.Line("测试结果", "200"));
    ASSERT_NE(rate200, nullptr);
    // A shear rate sits one level deeper, under the whole-blood group, yet Line() finds it by
    // group and own name.
    EXPECT_EQ(rate200->parent()->text(0), "全血粘度");
    edit(rate200->male(), "4.3-5.3");
    EXPECT_EQ(dlg.derivations(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(dlg.derivations(), 1);

    const QString now = stored("全血高切还原粘度");
    // The derived figures are not fixed here. It is enough that they are no longer empty and that
    // the line, its male half and the database agree.
    EXPECT_NE(now, ",");
    EXPECT_EQ(derived->text(CPropertyGrid::kValueColumn), now);
    EXPECT_EQ(derived->male()->text(CPropertyGrid::kValueColumn), now.section(',', 0, 0));

    CShearRateSet rates(app.pDataDb.get());
    rates.Open();
    // The range typed on a rate's line is kept in the shear-rate table, so it is looked up there
    // by rate and not by item name.
    ASSERT_TRUE(rates.FindFirst("[ShearRate] = ?", {DaoValue(200.0f)}));
    EXPECT_EQ(rates.m_MaleNormal, "4.3-5.3");

    dlg.grid()->tree()->setCurrentItem(rate200);
    EXPECT_TRUE(dlg.grid()->descriptionLabel()->text().contains("切变率在200(1/s)的正常值"));
}

TEST_F(SetNormal, ColoursGoThroughThePrompterAndIntoTheSettings)
{
    CSetNormalDlg dlg(app);
    // The control's object name is "IDC_" followed by its number.
    auto *above = dlg.findChild<QPushButton *>(QStringLiteral("IDC_%1").arg(CSetNormalDlg::IDC_ABOVE_COLOUR));
    ASSERT_NE(above, nullptr);
    above->click();   // unscripted: cancelled
    EXPECT_EQ(app.clrAboveRange, 0u);
    // Red is in the lowest byte and blue in the third, the reverse of Qt's own RGB order, so
    // 0x0000FF is red and 0xFF0000 blue.
    prompter().answerColor(0x0000FFu);   // red
    above->click();
    EXPECT_EQ(app.clrAboveRange, 0x0000FFu);
    EXPECT_EQ(settings.GetProfileInt(AppSettings::kSettings, AppSettings::kAboveRangeColour, -1), 0xFF);
    prompter().answerColor(0xFF0000u);   // blue
    // False selects the below-range colour, as the setting checked next shows.
    dlg.OnColour(false);
    EXPECT_EQ(settings.GetProfileInt(AppSettings::kSettings, AppSettings::kBelowRangeColour, -1), 0xFF0000);

    ASSERT_TRUE(WidgetInput::ShowActive(&dlg));
    dlg.grid()->tree()->setCurrentItem(dlg.Line("测试结果", "200"));
    EXPECT_TRUE(dlg.grab().save(RenderingPath("setup_CSetNormalDlg_colours.png")));
}
