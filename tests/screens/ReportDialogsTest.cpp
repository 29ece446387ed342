/*
 * Checks the report dialogs without running them modally: the tests set pickers or select rows,
 * call the handlers and accept() directly, and read the outcome. The period dialog is given its
 * current day as an argument, so the expected dates do not depend on the clock. The column dialog
 * starts from a list that SerializeReportColumns writes to the program folder beforehand, and the
 * same function reads back what is stored there after accept().
 */
#include "SearchFixture.h"

#include "screens/CDesignReportDlg.h"
#include "screens/CReportDlg.h"
#include "support/TestEnv.h"
#include "templates/ListReport.h"

#include <QDateEdit>
#include <QListWidget>

namespace {

using ReportDlgTest = SearchFixture;

TEST_F(ReportDlgTest, MonthReportStartsAMonthBack)
{
    // The period starts on the same day of the month before, which may fall in the previous year.
    // Where that month is too short its last day is taken, so 31 March gives 28 or 29 February
    // depending on the year.
    const struct
    {
        QDate today;
        QDate from;
    } cases[] = {
        {{2024, 3, 15}, {2024, 2, 15}},
        {{2024, 1, 10}, {2023, 12, 10}},
        {{2023, 3, 31}, {2023, 2, 28}},   // clamped to the month's end
        {{2024, 3, 31}, {2024, 2, 29}},
    };
    for (const auto &c : cases) {
        CReportDlg dialog(ID_REPORT_MONTH, nullptr, c.today);
        EXPECT_EQ(dialog.FromPicker()->date(), c.from);
        EXPECT_EQ(dialog.ToPicker()->date(), c.today);
        EXPECT_EQ(dialog.windowTitle(), "血液粘度月报表");
    }
    CReportDlg shown(ID_REPORT_MONTH, nullptr, QDate(2024, 3, 15));
    Render(shown, "report-dialog-month");
}

TEST_F(ReportDlgTest, DayReportSelectsOneDay)
{
    CReportDlg dialog(ID_REPORT_DAY, nullptr, QDate(2024, 5, 3));
    EXPECT_TRUE(dialog.ToPicker()->isHidden());
    EXPECT_EQ(dialog.windowTitle(), "血液粘度日报表");
    // The end picker is hidden but still holds a date. Moving it to June must not matter: both
    // parameters stay 3 May, and as BETWEEN includes both ends, that one day is selected.
    dialog.ToPicker()->setDate(QDate(2024, 6, 1));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Query(), "SELECT * FROM TestData WHERE [日期] BETWEEN ? AND ? ORDER BY [日期], [序号]");
    ASSERT_EQ(dialog.Params().size(), 2);
    EXPECT_EQ(dialog.Params()[0].dateTime().date(), QDate(2024, 5, 3));
    EXPECT_EQ(dialog.Params()[1].dateTime().date(), QDate(2024, 5, 3));
    EXPECT_EQ(dialog.To(), QDate(2024, 5, 3));
    Render(dialog, "report-dialog-day");
}

class DesignReportDlgTest : public SearchFixture
{
protected:
    QStringList texts(QListWidget *list)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }
    void selectRows(QListWidget *list, std::initializer_list<int> rows)
    {
        // The handlers leave rows selected after a move, so the old selection is cleared first.
        list->clearSelection();
        for (int row : rows)
            list->item(row)->setSelected(true);
    }
    QString folder = TestEnv::programFolder();
};

TEST_F(DesignReportDlgTest, StaleColumnsStayAndChosenOnesAreNotOffered)
{
    // The middle name belongs to no existing item. It must keep its place in the chosen list all
    // the same.
    QStringList stored{"姓名", "已删除的项", "血浆粘度"};
    ASSERT_TRUE(SerializeReportColumns(folder, stored, true));
    CDesignReportDlg dialog(folder, &data);
    EXPECT_EQ(texts(dialog.Chosen()), stored);
    EXPECT_FALSE(texts(dialog.Available()).contains("血浆粘度"));
    EXPECT_FALSE(texts(dialog.Available()).contains("姓名"));
    EXPECT_TRUE(texts(dialog.Available()).contains("压积"));
    Render(dialog, "report-dialog-columns");
}

TEST_F(DesignReportDlgTest, BlockMovesStopAtTheEnds)
{
    QStringList stored{"a", "b", "c", "d"};
    ASSERT_TRUE(SerializeReportColumns(folder, stored, true));
    CDesignReportDlg dialog(folder, &data);
    QListWidget *chosen = dialog.Chosen();
    // b and c move up as a block and a drops below them, giving b, c, a, d.
    selectRows(chosen, {1, 2});
    dialog.OnUp();
    EXPECT_EQ(texts(chosen), (QStringList{"b", "c", "a", "d"}));
    dialog.OnUp();   // the block is at the top: nothing
    EXPECT_EQ(texts(chosen), (QStringList{"b", "c", "a", "d"}));
    // Rows 0 and 2 are now b and a. Each changes places with the row below it, giving c, b, d, a,
    // and the selection moves along to rows 1 and 3.
    selectRows(chosen, {0, 2});
    dialog.OnDown();
    EXPECT_EQ(texts(chosen), (QStringList{"c", "b", "d", "a"}));
    EXPECT_EQ(chosen->selectedItems().size(), 2);
    // a is already in the last row, so the whole selection stays, even b, which still has room
    // below it.
    dialog.OnDown();
    EXPECT_EQ(texts(chosen), (QStringList{"c", "b", "d", "a"}));
    EXPECT_TRUE(dialog.IsModified());

    // Removed columns are added at the end of the available list, so the count before the removal
    // is the index of the first one: b stands at available and a at available + 1.
    const int available = dialog.Available()->count();
    selectRows(chosen, {1, 3});
    dialog.OnRemove();
    EXPECT_EQ(texts(chosen), (QStringList{"c", "d"}));
    EXPECT_EQ(texts(dialog.Available()).mid(available), (QStringList{"b", "a"}));
    selectRows(dialog.Available(), {available + 1});
    dialog.OnAdd();
    EXPECT_EQ(texts(chosen), (QStringList{"c", "d", "a"}));
    dialog.accept();
    QStringList read;
    SerializeReportColumns(folder, read, false);
    EXPECT_EQ(read, (QStringList{"c", "d", "a"}));
}

TEST_F(DesignReportDlgTest, AnEmptyListIsRefused)
{
    QStringList stored{"姓名"};
    ASSERT_TRUE(SerializeReportColumns(folder, stored, true));
    CDesignReportDlg dialog(folder, &data);
    selectRows(dialog.Chosen(), {0});
    dialog.OnRemove();
    prompter().clear();
    dialog.accept();
    EXPECT_EQ(prompter().messages(), QStringList{"报表中至少应该有一项!"});
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    // The refused list was not written, so the stored one still has its column.
    QStringList read;
    SerializeReportColumns(folder, read, false);
    EXPECT_EQ(read, QStringList{"姓名"});
}

} // namespace
