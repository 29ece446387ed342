// The configuration pages of Jastel and Ivren, offscreen, and renderings of the sheets
// that the built plug-ins open.
#include "plugins/ivren/CIvrenApp.h"
#include "plugins/jastel/CJastelApp.h"
#include "plugins/textexport/CConfigPages.h"
#include "support/QStringPrinter.h"
#include "support/RenderingPath.h"

#include "app/CNetDevice.h"

#include "PlugInFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTabWidget>
#include <QTimer>

namespace {

// Returns the rows in shown order, so indices into the result are also rows of the list.
QStringList texts(const QListWidget *list)
{
    QStringList found;
    for (int i = 0; i < list->count(); ++i)
        found << list->item(i)->text();
    return found;
}

// Replaces the selection by the rows whose whole text is among names. A name that is not listed is
// passed over, one listed twice selects both rows, and the order of names has no effect.
void select(QListWidget *list, const QStringList &names)
{
    list->clearSelection();
    for (int i = 0; i < list->count(); ++i) {
        if (names.contains(list->item(i)->text()))
            list->item(i)->setSelected(true);
    }
}

class ConfigPagesTest : public PlugInFixture
{
protected:
    // Makes a page without its sheet. The page owns the set in m_pItems and gets an empty one
    // before OnInitDialog. Each call reads the database anew, so a test can change Items and ask
    // for a second page.
    std::unique_ptr<TextExport::CExportPage> exportPage(TextExport::Flavour flavour)
    {
        auto page = std::make_unique<TextExport::CExportPage>(flavour, dbPath);
        page->m_pItems = std::make_unique<TextExport::CBindItems>();
        page->OnInitDialog();
        return page;
    }
    // Finds a list by its object name. findChild gives null when no child of that type bears the
    // name, so renaming a widget in the page breaks the tests that use it.
    QListWidget *list(QWidget *page, const char *name)
    {
        return page->findChild<QListWidget *>(QString::fromLatin1(name));
    }
};

TEST_F(ConfigPagesTest, ExportPageOffersItemsViscositiesAndTheAnalysis)
{
    auto jastel = exportPage(TextExport::Flavour::Jastel);
    const QStringList offered = texts(list(jastel.get(), "available"));
    const int first = int(offered.indexOf(QStringLiteral("全血粘度1")));
    ASSERT_GE(first, 0);
    // m_nFirstVisc is the row of "全血粘度1" in the offered list, and the ten numbered entries follow
    // it without a gap.
    EXPECT_EQ(jastel->m_nFirstVisc, first);
    EXPECT_EQ(offered.mid(first, 10).last(), QStringLiteral("全血粘度10"));
    EXPECT_FALSE(offered.contains(QStringLiteral("全血粘度")));
    EXPECT_EQ(offered.last(), QStringLiteral("结果分析"));
    // isHidden is asked instead of isVisible, because the page is never shown: isVisible would be
    // false for every child, while isHidden tells whether this edit was hidden itself.
    EXPECT_TRUE(jastel->findChild<QLineEdit *>(QStringLiteral("english"))->isHidden());

    auto ivren = exportPage(TextExport::Flavour::Ivren);
    // Ivren adds no analysis entry of its own: only the Items row of that name is offered.
    EXPECT_EQ(texts(list(ivren.get(), "available")).count(QStringLiteral("结果分析")), 1);
    // Jastel lists the name twice, once from Items and once as its own entry at the end.
    EXPECT_EQ(offered.count(QStringLiteral("结果分析")), 2);
    EXPECT_FALSE(ivren->findChild<QLineEdit *>(QStringLiteral("english"))->isHidden());

    // Without the item "全血粘度" no viscosity entries, and the analysis follows the items.
    db.Execute(QStringLiteral("DELETE FROM Items WHERE Name = '全血粘度'"));
    auto plain = exportPage(TextExport::Flavour::Jastel);
    const QStringList items = texts(list(plain.get(), "available"));
    EXPECT_EQ(plain->m_nViscCount, 0);
    EXPECT_FALSE(items.contains(QStringLiteral("全血粘度1")));
    EXPECT_EQ(items.last(), QStringLiteral("结果分析"));
}

TEST_F(ConfigPagesTest, AddingRemovingAndTheCodesOfBindings)
{
    auto page = exportPage(TextExport::Flavour::Ivren);
    QListWidget *available = list(page.get(), "available");
    QListWidget *selected = list(page.get(), "selected");
    // The bindings follow the rows of the available list, so "姓名" becomes item 0 and the viscosity
    // item 1.
    select(available, {QStringLiteral("姓名"), QStringLiteral("全血粘度3")});
    page->OnAdd();
    page->OnAdd();   // already there: nothing twice
    ASSERT_EQ(page->m_pItems->m_items.size(), 2u);
    EXPECT_EQ(page->m_pItems->m_items[1]->m_nKind, TextExport::CBindItem::kViscosity);
    // The index counts from 0 here, so "全血粘度3" gives 2. The bindings of SiteLink differ: there the
    // index is the number written in the name.
    EXPECT_EQ(page->m_pItems->m_items[1]->m_nIndex, 2);
    EXPECT_EQ(page->m_pItems->m_items[0]->m_nKind, TextExport::CBindItem::kColumn);

    // Typing a code and an English name into the selected binding.
    selected->setCurrentRow(0);
    auto *code = page->findChild<QLineEdit *>(QStringLiteral("code"));
    auto *english = page->findChild<QLineEdit *>(QStringLiteral("english"));
    code->setFocus();
    // setText merely empties the edit. The text itself is sent as key strokes, because QLineEdit
    // emits textEdited for typing but not for setText.
    code->setText(QString());
    QTest::keyClicks(code, QStringLiteral("N1"));
    english->setText(QString());
    QTest::keyClicks(english, QStringLiteral("NAME"));
    EXPECT_EQ(page->m_pItems->m_items[0]->m_strCode, QStringLiteral("N1"));
    // A row shows name, code and English name with tabs between them, and follows the typing at
    // once.
    EXPECT_EQ(selected->item(0)->text(), QStringLiteral("姓名\tN1\tNAME"));

    // Removed and added again within the page: the code comes back.
    page->OnRemove();
    EXPECT_EQ(page->m_pItems->m_items.size(), 1u);
    // The code edit is emptied with the removal, so the code of the removed binding does not stay
    // on show.
    EXPECT_TRUE(code->text().isEmpty());
    select(available, {QStringLiteral("姓名")});
    page->OnAdd();
    EXPECT_EQ(page->m_pItems->FindByDBName(QStringLiteral("姓名"))->m_strCode, QStringLiteral("N1"));

    // The shown order is the output order.
    selected->insertItem(0, selected->takeItem(1));
    // takeItem hands the row over and insertItem takes it back at the top, so the list alone has
    // changed so far. OnApply carries the shown order into m_items: "姓名" had been added last and
    // is now first.
    page->OnApply();
    EXPECT_EQ(page->m_pItems->m_items[0]->m_strDBName, QStringLiteral("姓名"));
    page->OnRemoveAll();
    page->OnApply();
    EXPECT_TRUE(page->m_pItems->m_items.empty());
}

TEST_F(ConfigPagesTest, ImportPageListsFileColumnsInOrder)
{
    TextExport::CImportPage page(dbPath);
    // The stored columns are set before OnInitDialog, which shows them as the start of the
    // selected list.
    page.m_strFields = {QStringLiteral("序号")};
    page.OnInitDialog();
    QListWidget *available = list(&page, "available");
    QListWidget *selected = list(&page, "selected");
    const QStringList offered = texts(available);
    EXPECT_EQ(offered.first(), QStringLiteral("<空>"));
    EXPECT_TRUE(offered.contains(QStringLiteral("姓名")));
    EXPECT_FALSE(offered.contains(QStringLiteral("血沉")));   // not patient data

    select(available, {QStringLiteral("<空>"), QStringLiteral("序号")});
    // Each OnAdd adds another "<空>" but skips "序号", which is there already. Two calls therefore
    // turn one row into three, and "姓名" then makes four.
    page.OnAdd();
    page.OnAdd();
    select(available, {QStringLiteral("姓名")});
    page.OnAdd();
    EXPECT_EQ(texts(selected), (QStringList {QStringLiteral("序号"), QStringLiteral("<空>"), QStringLiteral("<空>"),
                                             QStringLiteral("姓名")}));
    page.OnApply();
    EXPECT_EQ(page.m_strFields.size(), 4);
    // Row 1 is the first of two equal "<空>" rows. Removal goes by row and not by text, so the
    // second one stays.
    selected->setCurrentRow(1);
    page.OnRemove();
    page.OnApply();
    EXPECT_EQ(page.m_strFields, (QStringList {QStringLiteral("序号"), QStringLiteral("<空>"), QStringLiteral("姓名")}));
}

TEST_F(ConfigPagesTest, ImportPageTellsADatabaseThatCannotBeOpenedInChinese)
{
    prompter().clear();
    // The folder does not exist, so the database can be neither opened nor newly created at this
    // path.
    TextExport::CImportPage page(QDir::temp().filePath(QStringLiteral("no-such-folder/Data.mdb")));
    page.OnInitDialog();
    ASSERT_EQ(prompter().messages().size(), 1);
    EXPECT_EQ(prompter().messages().first(), QStringLiteral("数据库操作失败: 无法打开数据库文件."));
    EXPECT_TRUE(InOperatorWords(prompter().messages()));
    // "<空>" does not come from the database and is still offered after the failure.
    EXPECT_EQ(texts(list(&page, "available")), QStringList{QStringLiteral("<空>")});
}

TEST_F(ConfigPagesTest, ConfirmedSheetKeepsAndWritesTheSettings)
{
    Jastel::CJastelApp app;
    app.SetDBName(dbPath.toUtf8().constData());
    app.m_strSettingsPath = TestEnv::root() + QStringLiteral("Jastel.Config");
    // Queued before DoConfig, which blocks in the modal loop of the sheet; that loop then runs the
    // lambda with the sheet open. The lambda has to end the dialog itself, or DoConfig would not
    // return.
    QTimer::singleShot(0, [] {
        QWidget *sheet = QApplication::activeModalWidget();
        ASSERT_NE(sheet, nullptr);
        auto *page = sheet->findChild<TextExport::CExportPage *>();
        select(page->findChild<QListWidget *>(QStringLiteral("available")), {QStringLiteral("压积")});
        page->OnAdd();
        // The code edit writes to the current binding, so the new row is made current before the
        // typing.
        page->findChild<QListWidget *>(QStringLiteral("selected"))->setCurrentRow(0);
        QTest::keyClicks(page->findChild<QLineEdit *>(QStringLiteral("code")), QStringLiteral("HCT"));
        static_cast<QDialog *>(sheet)->accept();
    });
    app.DoConfig(nullptr);
    ASSERT_EQ(app.m_pBindItems->m_items.size(), 1u);
    EXPECT_EQ(app.m_pBindItems->m_items[0]->m_strCode, QStringLiteral("HCT"));
    // The file must hold exactly the bytes the application would write now, so the settings in
    // memory and on disk agree.
    EXPECT_EQ(readFile(app.m_strSettingsPath), app.SettingsBytes());
}

TEST_F(ConfigPagesTest, RendersTheSheetsOfTheBuiltPlugIns)
{
    for (const char *name : {"Jastel", "Ivren"}) {
        CNetDevice device;
        // The plug-in is loaded as a built library. The lambda below therefore reaches its pages
        // through Qt's widget classes and object names, not through the page classes.
        ASSERT_TRUE(device.Load(installPlugIn(QString::fromLatin1(name))));
        device.SetDBName(dbPath);
        QStringList tabs;
        // Capturing the locals by reference works because DoConfig returns only after the sheet is
        // closed, while they still exist.
        QTimer::singleShot(0, [&] {
            QWidget *sheet = QApplication::activeModalWidget();
            ASSERT_NE(sheet, nullptr);
            auto *pages = sheet->findChild<QTabWidget *>();
            // A few bindings, so that their codes show above their edits.
            if (auto *code = sheet->findChild<QLineEdit *>(QStringLiteral("code"))) {
                // The lists are looked up from the page that holds the code edit. The sheet of
                // Ivren also has an import page with lists of the same names, and a search from
                // the sheet could find those.
                QWidget *page = code->parentWidget();
                auto *selected = page->findChild<QListWidget *>(QStringLiteral("selected"));
                select(page->findChild<QListWidget *>(QStringLiteral("available")),
                       {QStringLiteral("姓名"), QStringLiteral("压积"), QStringLiteral("全血粘度1")});
                page->findChild<QPushButton *>(QStringLiteral("add"))->click();
                selected->setCurrentRow(1);
                QTest::keyClicks(code, QStringLiteral("HCT"));
                QTest::keyClicks(sheet->findChild<QLineEdit *>(QStringLiteral("english")), QStringLiteral("Hct"));
            }
            // Each tab is made current before the grab, and the fixed size keeps the pictures
            // comparable.
            for (int i = 0; i < pages->count(); ++i) {
                tabs << pages->tabText(i);
                pages->setCurrentIndex(i);
                sheet->resize(640, 440);
                sheet->grab().save(RenderingPath(QStringLiteral("plugin-%1-%2.png").arg(QString::fromLatin1(name)).arg(i)));
            }
            static_cast<QDialog *>(sheet)->reject();
        });
        device.DoConfig(nullptr);
        // Jastel has the export page alone, while Ivren puts the import page before it. Both lists
        // were filled while DoConfig was blocked.
        if (QByteArray(name) == "Jastel")
            EXPECT_EQ(tabs, QStringList {QStringLiteral("导出结果")});
        else
            EXPECT_EQ(tabs, (QStringList {QStringLiteral("导入病人信息"), QStringLiteral("导出结果")}));
    }
}

} // namespace
