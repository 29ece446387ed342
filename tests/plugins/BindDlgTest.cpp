/*
 * Drives the HIS and LIS binding dialogs against a small SQLite file that plays the outside
 * system. It checks what opening reads, how the edit handlers change the working set, and what is
 * told when a table is missing. The fixture builds that file and leaves its connect string in
 * connect, while dbPath names the local database whose Items decide the offered local fields.
 * Handlers such as OnInitDialog, OnAdd and OnOK are mostly called directly, in the order a user
 * would cause them. The prompter collects messages over a whole test, so the tests clear it before
 * they count again.
 */
#include "PlugInFixture.h"

#include "plugins/odbc/OdbcConnection.h"
#include "plugins/sitelink/CBindLisDlg.h"
#include "plugins/sitelink/CBindRowDlg.h"
#include "support/RenderingPath.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

namespace {

using SiteLink::CBindDlg;
using SiteLink::CBindItem;
using SiteLink::CBindItems;
using SiteLink::CBindLisDlg;
using SiteLink::CBindRowDlg;

// A LIS with two item groups: "XLB" lists three members, one of which names no ITEM row;
// "X'L" has a quote in its code.
class BindDlgTest : public PlugInFixture
{
protected:
    // Uses a file rather than an in-memory database, because a dialog gets just the connect string
    // and has to reach the same tables through it. lis stays open beside the dialogs, so a test
    // can change the tables while a dialog is up.
    void SetUp() override
    {
        PlugInFixture::SetUp();
        connect = QStringLiteral("Driver=SQLite3;Database=") + site.filePath(QStringLiteral("lis.db"));
        lis.Open(connect);
        // Makes the member columns COM_IT1 to COM_IT30. One row of COMBINE is one group, with its
        // members side by side in these columns.
        QStringList members;
        for (int i = 1; i <= 30; ++i)
            members << QStringLiteral("COM_IT%1 TEXT").arg(i);
        lis.Execute(QStringLiteral("CREATE TABLE COMBINE (COM_CODE TEXT, COM_NAME TEXT, %1)").arg(members.join(u',')));
        lis.Execute(QStringLiteral("CREATE TABLE ITEM (ITM_ECD TEXT, ITM_NAME TEXT, ITM_RPT_CODE TEXT, ITM_ORDER TEXT)"));
        // COM_IT3 and COM_IT4 stay NULL, so E2 in COM_IT5 is found only if the reading goes on
        // past both an unknown member and empty columns.
        lis.Execute(QStringLiteral("INSERT INTO COMBINE (COM_CODE, COM_NAME, COM_IT1, COM_IT2, COM_IT5)"
                                   " VALUES ('XLB', '血流变', 'E1', 'E9', 'E2')"));
        // The doubled quote is SQL escaping; the stored code is X'L with one quote.
        lis.Execute(QStringLiteral("INSERT INTO COMBINE (COM_CODE, COM_NAME, COM_IT1) VALUES ('X''L', 'q', 'E2')"));
        // The two names begin with different characters, so a typed prefix such as "全血" can mean
        // only E1. The differing report codes and print orders then show which row was taken.
        lis.Execute(QStringLiteral("INSERT INTO ITEM VALUES ('E1', '全血粘度低切', 'R01', '3'),"
                                   " ('E2', '血浆粘度', 'R02', '7')"));
        // Tests that expect no messages, or an exact number of them, start from an empty record.
        prompter().clear();
    }

    // Builds a set for a dialog to take over. Each item's name and code are its field plus a
    // suffix, so the columns can be told apart. The field is assigned before ApplyLocalField,
    // which takes no argument and so has just the item's own contents to work from.
    static std::unique_ptr<CBindItems> setOf(const QStringList &localFields, const QString &table = QString())
    {
        auto set = std::make_unique<CBindItems>();
        set->m_strTableName = table;
        for (const QString &field : localFields) {
            auto item = std::make_unique<CBindItem>();
            item->m_strLocalField = field;
            item->m_strItemName = field + QStringLiteral("名");
            item->m_strItemCode = field + QStringLiteral("码");
            item->ApplyLocalField();
            set->m_items.push_back(std::move(item));
        }
        return set;
    }

    // Keeps the order of the set, so a comparison with the result checks the order of the bindings
    // as well as their fields.
    static QStringList localFields(const CBindItems &set)
    {
        QStringList fields;
        for (const auto &item : set.m_items)
            fields << item->m_strLocalField;
        return fields;
    }

    // Reads the rows of the drop-down list; text typed into the edit of the combo is not among
    // them.
    static QStringList comboTexts(const QComboBox *combo)
    {
        QStringList texts;
        for (int i = 0; i < combo->count(); ++i)
            texts << combo->itemText(i);
        return texts;
    }

    // Adds one binding as a user would. The print order and instrument edits are left alone, so
    // what a test typed there earlier goes into the new binding too. This also lets it serve the
    // LIS dialog, which has no print order edit.
    static void add(CBindDlg &dlg, const QString &field, const QString &name, const QString &code)
    {
        dlg.localFieldCombo()->setEditText(field);
        dlg.itemNameCombo()->setEditText(name);
        dlg.itemCodeEdit()->setText(code);
        dlg.OnAdd();
    }

    // Declared before lis: members are destroyed in reverse order, so the connection goes before
    // the folder that holds its file.
    QTemporaryDir site;
    QString connect;
    Odbc::CConnection lis;
};

TEST_F(BindDlgTest, OpeningListsLocalFieldsAndTheGroupsReportItems)
{
    CBindRowDlg dlg(nullptr, connect, QStringLiteral("XLB"), dbPath);
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.tableEdit()->text(), QStringLiteral("LAB_TEST_MASTER"));
    const QStringList fields = comboTexts(dlg.localFieldCombo());
    // The plain name is replaced by a run of twenty numbered fields, from "全血粘度1" to "全血切变率10".
    EXPECT_FALSE(fields.contains(QStringLiteral("全血粘度")));
    const qsizetype first = fields.indexOf(QStringLiteral("全血粘度1"));
    ASSERT_GE(first, 0);
    EXPECT_EQ(fields.mid(first, 20), SiteLink::ViscosityFieldNames());
    EXPECT_EQ(fields.mid(first, 20).last(), QStringLiteral("全血切变率10"));
    EXPECT_TRUE(fields.contains(QStringLiteral("血浆粘度")));
    // E9 names no ITEM row and is skipped; the rest keep the group's column order.
    EXPECT_EQ(comboTexts(dlg.itemNameCombo()), (QStringList{QStringLiteral("全血粘度低切"), QStringLiteral("血浆粘度")}));
    // The codes run parallel to the rows of the name list: row 0 is E1 with R01, row 1 is E2 with
    // R02.
    EXPECT_EQ(dlg.reportCodes(), (QStringList{QStringLiteral("R01"), QStringLiteral("R02")}));
    // A member without an ITEM row is passed over silently, not reported.
    EXPECT_TRUE(prompter().messages().isEmpty());

    // A quote in the group's code is only a value.
    CBindRowDlg quoted(nullptr, connect, QStringLiteral("X'L"), dbPath);
    quoted.OnInitDialog();
    EXPECT_EQ(comboTexts(quoted.itemNameCombo()), QStringList{QStringLiteral("血浆粘度")});
}

TEST_F(BindDlgTest, ChoosingOrTypingAReportItemSetsItsCodeAndPrintOrder)
{
    CBindRowDlg dlg(nullptr, connect, QStringLiteral("XLB"), dbPath);
    dlg.OnInitDialog();
    const struct { int row; const char *typed; const char *code; const char *order; } cases[] = {
        {1, "", "R02", "7"},        // chosen row
        {-1, "全血", "R01", "3"},   // typed prefix: the first listed name that begins with it
        {-1, "尿酸", "", "3"},      // no match: the code empties, the print order stays
        {-1, "", "", "3"},
    };
    // The cases share one dialog and depend on their order. The second leaves print order 3, which
    // is why the two cases without a match still expect 3 and not the 7 of the first.
    for (const auto &c : cases) {
        if (c.row >= 0)
            dlg.itemNameCombo()->setCurrentIndex(c.row);
        else
            dlg.itemNameCombo()->setEditText(QString::fromUtf8(c.typed));
        // The row is passed explicitly because setEditText does not itself move the combo's
        // current index; -1 says that the typed text counts, not a chosen row.
        dlg.OnSelectReportItem(c.row);
        EXPECT_EQ(dlg.itemCodeEdit()->text(), QString::fromUtf8(c.code)) << c.typed;
        EXPECT_EQ(dlg.printOrderEdit()->text(), QString::fromUtf8(c.order)) << c.typed;
    }
}

TEST_F(BindDlgTest, AddChangeAndDeleteEditTheWorkingSetOnly)
{
    // The original stays with the test and the dialog owns a clone, so the last check can tell
    // whether an edit reached the original.
    auto original = setOf({QStringLiteral("血浆粘度")}, QStringLiteral("LAB_RESULT"));
    CBindRowDlg dlg(original->Clone(), connect, QString(), dbPath);
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.tableEdit()->text(), QStringLiteral("LAB_RESULT"));
    EXPECT_TRUE(dlg.reportCodes().isEmpty());   // no item group: nothing read

    // Typed once, before the additions, to show that OnAdd takes these two edits into the new
    // binding.
    dlg.printOrderEdit()->setText(QStringLiteral("4"));
    dlg.instrumentEdit()->setText(QStringLiteral("M1"));
    add(dlg, QStringLiteral("全血切变率3"), QStringLiteral("切变率"), QStringLiteral("R03"));
    add(dlg, QStringLiteral("全血粘度"), QStringLiteral("粘度"), QStringLiteral("R04"));
    add(dlg, QStringLiteral("红细胞压积"), QStringLiteral("压积"), QStringLiteral("R05"));
    // A reference into the dialog's working set, so the checks below see each later change without
    // fetching it again.
    const CBindItems &set = dlg.Bindings();
    ASSERT_EQ(set.m_items.size(), 4u);
    // Kind and index follow from the field name. "全血切变率3" gives kind 1 with index 3, the plain
    // "全血粘度" gives kind 2 with index 0 as it has no number, and the other two names give 0 and 0.
    const struct { int kind, index; } derived[] = {{0, 0}, {1, 3}, {2, 0}, {0, 0}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(set.m_items[i]->m_nKind, derived[i].kind) << i;
        EXPECT_EQ(set.m_items[i]->m_nIndex, derived[i].index) << i;
    }
    EXPECT_EQ(set.m_items[1]->m_strPrintOrder, QStringLiteral("4"));
    EXPECT_EQ(set.m_items[1]->m_strInstrument, QStringLiteral("M1"));
    QTreeWidget *list = dlg.bindingList();
    ASSERT_EQ(list->topLevelItemCount(), 4);
    // Column 4 of the list shows the instrument, column 0 the local field.
    EXPECT_EQ(list->topLevelItem(1)->text(4), QStringLiteral("M1"));

    // Focusing a row shows its binding; "更改" rewrites it and derives the kind again.
    list->setCurrentItem(list->topLevelItem(2));
    EXPECT_EQ(dlg.localFieldCombo()->currentText(), QStringLiteral("全血粘度"));
    EXPECT_EQ(dlg.itemCodeEdit()->text(), QStringLiteral("R04"));
    // Just the field is retyped; the other edits still hold what focusing row 2 put there.
    // OnChange writes to that same row.
    dlg.localFieldCombo()->setEditText(QStringLiteral("全血粘度7"));
    dlg.OnChange();
    EXPECT_EQ(set.m_items[2]->m_nKind, 2);
    EXPECT_EQ(set.m_items[2]->m_nIndex, 7);
    EXPECT_EQ(list->topLevelItem(2)->text(0), QStringLiteral("全血粘度7"));
    // A kind-0 field keeps the index it had.
    dlg.localFieldCombo()->setEditText(QStringLiteral("血沉"));
    dlg.OnChange();
    EXPECT_EQ(set.m_items[2]->m_nKind, 0);
    // The 7 is left over from "全血粘度7", so beside kind 0 the index says nothing about the field.
    EXPECT_EQ(set.m_items[2]->m_nIndex, 7);

    // Several selected rows, not side by side, go together with exactly their bindings.
    list->clearSelection();
    // Selected out of row order on purpose. Deleting by ascending index without allowing for the
    // shift would go wrong: once row 0 is gone, old row 2 is row 1. Only old row 1 may remain.
    list->topLevelItem(3)->setSelected(true);
    list->topLevelItem(0)->setSelected(true);
    list->topLevelItem(2)->setSelected(true);
    dlg.OnDelete();
    EXPECT_EQ(localFields(set), QStringList{QStringLiteral("全血切变率3")});
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("全血切变率3"));

    dlg.tableEdit()->setText(QStringLiteral("LAB_RESULT2"));
    // OnOK moves the table name from its edit into the set, so Bindings is read after it.
    ASSERT_TRUE(dlg.OnOK());
    const auto back = dlg.Bindings().Clone();
    EXPECT_EQ(back->m_strTableName, QStringLiteral("LAB_RESULT2"));
    EXPECT_EQ(localFields(*back), QStringList{QStringLiteral("全血切变率3")});
    // The page's own set is untouched until it takes the clone.
    EXPECT_EQ(localFields(*original), QStringList{QStringLiteral("血浆粘度")});
}

TEST_F(BindDlgTest, EnterAddsABinding)
{
    // Without a connect string and a group code the HIS dialog has nothing to read outside and
    // opens without asking.
    CBindRowDlg dlg(nullptr, QString(), QString(), dbPath);
    dlg.show();
    // Focus and key events need a window that is really up, so this test shows the dialog instead
    // of calling its handlers.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    dlg.localFieldCombo()->setEditText(QStringLiteral("血浆粘度"));
    dlg.localFieldCombo()->setFocus();
    QTest::keyClick(dlg.localFieldCombo(), Qt::Key_Return);
    EXPECT_EQ(localFields(dlg.Bindings()), QStringList{QStringLiteral("血浆粘度")});
    // Return in a dialog often confirms and closes it; here it must add the binding and leave the
    // dialog open for the next.
    EXPECT_TRUE(dlg.isVisible());
}

TEST_F(BindDlgTest, TableNameIsNeededOnlyWhenThereAreBindings)
{
    {
        CBindLisDlg dlg(nullptr, connect, QStringLiteral("XLB"), dbPath);
        dlg.OnInitDialog();
        EXPECT_EQ(dlg.tableEdit()->text(), QStringLiteral("RESULTO"));
        dlg.tableEdit()->clear();
        // With no bindings the emptied table name is accepted, and the resulting set has neither
        // items nor a table.
        EXPECT_TRUE(dlg.OnOK());
        EXPECT_TRUE(dlg.Bindings().m_items.empty());
        EXPECT_TRUE(dlg.Bindings().m_strTableName.isEmpty());
    }
    CBindLisDlg dlg(setOf({QStringLiteral("血浆粘度")}), connect, QStringLiteral("XLB"), dbPath);
    dlg.OnInitDialog();
    dlg.tableEdit()->clear();
    // The same emptied name is refused once there is one binding, and the operator is told why.
    EXPECT_FALSE(dlg.OnOK());
    EXPECT_EQ(prompter().messages(), QStringList{QStringLiteral("表名不能空")});
    EXPECT_TRUE(SaveRendering(dlg, QStringLiteral("BindLisDlg-NoTableName")));
}

TEST_F(BindDlgTest, ItemsWithoutWholeBloodOfferNoViscosityFields)
{
    // Done before the dialog is built, so that its list is made from the reduced Items. "血浆粘度"
    // must remain, which shows that the list was still read.
    db.Execute(QStringLiteral("DELETE FROM Items WHERE Name = ?"), {QStringLiteral("全血粘度")});
    CBindRowDlg dlg(nullptr, QString(), QString(), dbPath);
    dlg.OnInitDialog();
    const QStringList fields = comboTexts(dlg.localFieldCombo());
    EXPECT_TRUE(fields.contains(QStringLiteral("血浆粘度")));
    for (const QString &field : fields)
        EXPECT_FALSE(field.startsWith(QStringLiteral("全血粘度")) || field.startsWith(QStringLiteral("全血切变率")))
            << field.toStdString();
}

TEST_F(BindDlgTest, LisDialogWithoutConnectStringAsksForTheSource)
{
    {
        // Cancelled: no message, no report items; bindings can still be typed in.
        CBindLisDlg dlg(nullptr, QString(), QStringLiteral("XLB"), dbPath);
        dlg.OnInitDialog();
        ASSERT_EQ(prompter().calls().size(), 1);
        EXPECT_EQ(prompter().calls().first().kind, CScriptedPrompter::Kind::DataSource);
        // The group code is given, but without a source there is nowhere to look it up.
        EXPECT_EQ(dlg.itemNameCombo()->count(), 0);
        add(dlg, QStringLiteral("血浆粘度"), QStringLiteral("血浆"), QStringLiteral("R02"));
        EXPECT_EQ(dlg.Bindings().m_items.size(), 1u);
        // The LIS dialog has no print order edit and returns null here, so code that handles both
        // dialogs has to test the pointer.
        EXPECT_EQ(dlg.printOrderEdit(), nullptr);
    }
    prompter().clear();
    // The answer is queued first, because the question is asked and answered inside OnInitDialog.
    prompter().answerDataSource(connect);
    CBindLisDlg dlg(nullptr, QString(), QStringLiteral("XLB"), dbPath);
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.reportCodes(), (QStringList{QStringLiteral("R01"), QStringLiteral("R02")}));
    // The HIS dialog without a connect string asks nothing.
    prompter().clear();
    CBindRowDlg his(nullptr, QString(), QStringLiteral("XLB"), dbPath);
    his.OnInitDialog();
    EXPECT_TRUE(prompter().calls().isEmpty());
}

// The report-item list and the print-order lookup name a missing outside table in
// Chinese; the driver's own message goes to the log only.
TEST_F(BindDlgTest, AMissingOutsideTableIsToldInChinese)
{
    // The two tables go missing at different moments: COMBINE before the dialog opens, ITEM after
    // a clean opening, so that only the print order lookup meets the gap.
    const struct { const char *table; bool lookup; } cases[] = {{"COMBINE", false}, {"ITEM", true}};
    for (const auto &c : cases) {
        const QString table = QString::fromLatin1(c.table);
        CBindRowDlg dlg(setOf({QStringLiteral("血浆粘度")}), connect, QStringLiteral("XLB"), dbPath);
        // Renames the table instead of dropping it, so hide(false) brings back its rows for the
        // next case.
        const auto hide = [&](bool hidden) {
            lis.Execute(hidden ? QStringLiteral("ALTER TABLE %1 RENAME TO gone").arg(table)
                               : QStringLiteral("ALTER TABLE gone RENAME TO %1").arg(table));
        };
        if (!c.lookup)
            hide(true);
        dlg.OnInitDialog();
        if (c.lookup) {
            ASSERT_TRUE(prompter().messages().isEmpty());
            hide(true);
            dlg.itemNameCombo()->setCurrentIndex(1);
            dlg.OnSelectReportItem(1);
        } else {
            EXPECT_EQ(dlg.itemNameCombo()->count(), 0);
            // The failed reading costs the report items only; the bindings handed in are still
            // listed.
            EXPECT_EQ(dlg.bindingList()->topLevelItemCount(), 1);
        }
        // One failure gives exactly one message, also where a row was both chosen and handled.
        ASSERT_EQ(prompter().messages().size(), 1) << c.table;
        EXPECT_EQ(prompter().messages().first(), QStringLiteral("数据库操作失败: 数据库中没有表 %1.").arg(table));
        EXPECT_TRUE(InOperatorWords(prompter().messages()));
        prompter().clear();
        hide(false);
    }
}

TEST_F(BindDlgTest, Renderings)
{
    CBindRowDlg his(setOf({QStringLiteral("全血粘度1"), QStringLiteral("全血切变率1"), QStringLiteral("血浆粘度")},
                          QStringLiteral("LAB_RESULT")),
                    connect, QStringLiteral("XLB"), dbPath);
    his.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&his));
    QTreeWidget *list = his.bindingList();
    // Focuses one row and selects a second, so the picture shows the edits filled beside a
    // selection of several rows.
    list->setCurrentItem(list->topLevelItem(1));
    list->topLevelItem(2)->setSelected(true);
    EXPECT_TRUE(SaveRendering(his, QStringLiteral("BindRowDlg")));

    CBindLisDlg lisDlg(setOf({QStringLiteral("血浆粘度")}, QStringLiteral("RESULTO")), connect,
                       QStringLiteral("XLB"), dbPath);
    lisDlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&lisDlg));
    EXPECT_TRUE(SaveRendering(lisDlg, QStringLiteral("BindLisDlg")));
}

} // namespace
