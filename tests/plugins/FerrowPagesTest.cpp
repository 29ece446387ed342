// The configuration sheet "配置" of Ferrow, offscreen, with scripted menus, binding
// dialogs and data-source choices; renderings of both pages.
#include "SiteLinkFixture.h"

#include "platform/ProtectedText.h"
#include "plugins/ferrow/CFerrowPages.h"
#include "plugins/sitelink/CBindLisDlg.h"
#include "plugins/sitelink/CBindRowDlg.h"
#include "support/RenderingPath.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

namespace {

using namespace Ferrow;
using SiteLink::CBindItem;
using SiteLink::CBindItems;

// Makes a set with a single binding. That one is needed where a set is edited, since a set that
// comes back from the binding dialog without bindings is dropped from the page.
std::unique_ptr<CBindItems> Set(const QString &table, int testKind)
{
    auto set = std::make_unique<CBindItems>();
    set->m_strTableName = table;
    set->m_nTestKind = testKind;
    auto item = std::make_unique<CBindItem>();
    item->m_strLocalField = QStringLiteral("血浆粘度");
    set->m_items.push_back(std::move(item));
    return set;
}

// What the binding dialog was called with, copied at the moment of the call so that later changes
// to the set do not show in it.
struct DialogCall
{
    BindTarget target;
    QString lisConnect;
    QString itemCode;
    int testKind;
    QString table;
};

class FerrowPages : public SiteLinkFixture
{
protected:
    // Fills the application as if its settings had been read. m_strLisConnect is not set here, so
    // a test that wants lists from the LIS has to set it before it shows the sheet.
    void SetUp() override
    {
        SiteLinkFixture::SetUp();
        app.SetDBName(dbPath.toUtf8().constData());
        // A password is added to the HIS string so that masking and storing it can be checked.
        app.m_strHisConnect = hisConnect + QStringLiteral(";PWD=hisSecret");
        app.m_strHemoItemName = QStringLiteral("血流变");
        app.m_strHemoItemCode = QStringLiteral("XLB");
        app.m_strSedItemCode = QStringLiteral("XC");
        // The two HIS sets share a table name and differ in their kind, so their lines differ only
        // in the part after the dash.
        app.m_hisSets.push_back(Set(QStringLiteral("LAB_RESULT"), kHemorheology));
        app.m_hisSets.push_back(Set(QStringLiteral("LAB_RESULT"), kSedimentation));
        app.m_lisSets.push_back(Set(QStringLiteral("RESULTO"), kHemorheology));
        // The rows are distinct in name and code, so a check on a drop-down list or a code edit
        // shows which table and row it came from.
        his.Execute(QStringLiteral("INSERT INTO DEPT_DICT VALUES ('LAB', '检验科'), ('ICU', '重症')"));
        lis.Execute(QStringLiteral("INSERT INTO COMBINE VALUES ('血流变全套', 'XLB2'), ('血沉', 'XC2')"));
        lis.Execute(QStringLiteral("INSERT INTO INSTRMT VALUES ('粘度计', 'M1')"));
    }

    // Pages whose menu picks menuChoice and whose binding dialog records its call and
    // answers with answer (applied to the working set).
    void script(CFerrowSheet &sheet, int menuChoice, std::function<bool(CBindItems &)> answer)
    {
        // The casts give both pages their common base type, which the braced list needs to be a
        // list of one type.
        for (CSetsPage *page : {static_cast<CSetsPage *>(sheet.HisPage()), static_cast<CSetsPage *>(sheet.LisPage())}) {
            // The choice is captured by value, because the handlers run long after script has
            // returned. A second call of script replaces the handlers but keeps what was recorded.
            page->m_runMenu = [this, page, menuChoice](QMenu &menu, const QPoint &at) {
                for (QAction *action : menu.actions())
                    menuItems << action->text() + u'=' + action->data().toString();
                menuAt = at;
                // The corner is taken when the menu opens, in global coordinates, so it can be
                // compared with the position the page asked for.
                menuButtonCorner = page->NewButton()->mapToGlobal(page->NewButton()->rect().topRight());
                return menuChoice;
            };
            page->m_editBindings = [this, answer](QWidget *, BindTarget target, const QString &, const QString &lisConnect,
                                                  const QString &itemCode, CBindItems &set) {
                // Recorded before answer runs, as answer may change the table name and the
                // bindings of this very set.
                calls.push_back({target, lisConnect, itemCode, set.m_nTestKind, set.m_strTableName});
                // True stands for OK and false for Cancel of the binding dialog.
                return answer(set);
            };
        }
    }

    // The lines of the page in shown order, which match its m_sets row by row.
    static QStringList lines(CSetsPage *page)
    {
        QStringList out;
        for (int i = 0; i < page->SetList()->count(); ++i)
            out << page->SetList()->item(i)->text();
        return out;
    }

    static QStringList names(QComboBox *combo)
    {
        QStringList out;
        for (int i = 0; i < combo->count(); ++i)
            out << combo->itemText(i);
        return out;
    }

    CFerrowApp app;
    // These records grow over a whole test and are not cleared by script, so a test finds its
    // second dialog in calls[1] and its third in calls[2].
    QStringList menuItems;
    QPoint menuAt, menuButtonCorner;
    std::vector<DialogCall> calls;
};

TEST_F(FerrowPages, SetsAreListedAndEditedOnClones)
{
    CFerrowSheet sheet(app);
    EXPECT_EQ(sheet.windowTitle(), QStringLiteral("配置"));
    EXPECT_EQ(sheet.Tabs()->tabText(0), QStringLiteral("HIS"));
    EXPECT_EQ(sheet.Tabs()->tabText(1), QStringLiteral("LIS"));
    CHisProp *hisPage = sheet.HisPage();
    EXPECT_EQ(lines(hisPage), (QStringList {QStringLiteral("LAB_RESULT - 血流变"), QStringLiteral("LAB_RESULT - 血沉")}));

    // "新建" → "血沉项目": the HIS dialog with the LIS connect string and the
    // sedimentation code; OK appends a clone of type 1.
    script(sheet, ID_SEDIMENTATION, [](CBindItems &set) {
        set.m_strTableName = QStringLiteral("LAB_RESULT2");
        // A value that the page has to overwrite: after OK the new set must have type 1, not 5.
        set.m_nType = 5;
        // The new set needs a binding to be kept; one without bindings would be dropped.
        set.m_items.push_back(std::make_unique<CBindItem>());
        return true;
    });
    hisPage->NewButton()->click();
    EXPECT_EQ(menuItems, (QStringList {QStringLiteral("血流变项目=32771"), QStringLiteral("血沉项目=32772")}));
    EXPECT_EQ(menuAt, menuButtonCorner);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].target, BindTarget::His);
    EXPECT_EQ(calls[0].lisConnect, app.m_strLisConnect);
    EXPECT_EQ(calls[0].itemCode, QStringLiteral("XC"));
    EXPECT_EQ(calls[0].testKind, kSedimentation);
    // Two sets from the set-up and the new one, appended at the end.
    ASSERT_EQ(hisPage->m_sets.size(), 3u);
    EXPECT_EQ(hisPage->m_sets[2]->m_nType, 1);
    EXPECT_EQ(lines(hisPage).last(), QStringLiteral("LAB_RESULT2 - 血沉"));

    // "更改" passes the set's own kind and code; a set left without bindings goes.
    script(sheet, 0, [](CBindItems &set) {
        // Emptying the set and answering OK is how a set is removed through "更改". Row 0 goes, and
        // the former rows 1 and 2 move up.
        set.m_items.clear();
        return true;
    });
    hisPage->SetList()->setCurrentRow(0);
    hisPage->ChangeButton()->click();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].itemCode, QStringLiteral("XLB"));
    EXPECT_EQ(calls[1].table, QStringLiteral("LAB_RESULT"));
    EXPECT_EQ(lines(hisPage), (QStringList {QStringLiteral("LAB_RESULT - 血沉"), QStringLiteral("LAB_RESULT2 - 血沉")}));

    // A menu dismissed opens nothing; "删除" takes the selected set.
    hisPage->NewButton()->click();
    // The menu choice is still the 0 of the last script call, which counts as dismissed, so the
    // number of dialog calls stays at two.
    EXPECT_EQ(calls.size(), 2u);
    hisPage->SetList()->setCurrentRow(1);
    // Deletes row 1, the set added above, so just the second set of the set-up is left.
    hisPage->DeleteButton()->click();
    EXPECT_EQ(lines(hisPage), (QStringList {QStringLiteral("LAB_RESULT - 血沉")}));

    // The LIS page opens the LIS dialog with its connect string and the HIS page's code.
    script(sheet, ID_HEMORHEOLOGY, [](CBindItems &) { return false; });
    sheet.LisPage()->NewButton()->click();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[2].target, BindTarget::Lis);
    EXPECT_EQ(calls[2].itemCode, QStringLiteral("XLB"));
    // The dialog was cancelled, so no set is added to the one from the set-up.
    EXPECT_EQ(sheet.LisPage()->m_sets.size(), 1u);

    // Cancel: the application's sets as they were.
    sheet.reject();
    // The page is down to one set by now, while the application still has two, the first with its
    // old kind: the sheet edited clones and reject copies nothing back.
    EXPECT_EQ(app.m_hisSets.size(), 2u);
    EXPECT_EQ(app.m_hisSets[0]->m_nTestKind, kHemorheology);
}

TEST_F(FerrowPages, PasswordsAreShownMaskedAndKeptUnlessRetyped)
{
    CFerrowSheet sheet(app);
    QLineEdit *edit = sheet.HisPage()->ConnectEdit();
    // The edit must show the mask in place of the password, as it is the only text a user sees or
    // copies.
    EXPECT_FALSE(edit->text().contains(QStringLiteral("hisSecret")));
    EXPECT_TRUE(edit->text().contains(QStringLiteral("PWD=******")));
    // Another option changed, the password still masked: the stored one stays.
    edit->setText(edit->text() + QStringLiteral(";Timeout=5"));
    sheet.LisPage()->ConnectEdit()->setText(QStringLiteral("odbc;DSN=lis;PWD=typed"));
    // Apply writes the pages into the application directly, so the test does not need to run the
    // sheet as a dialog.
    sheet.Apply(app);
    EXPECT_EQ(ConnectStringValue(app.m_strHisConnect, QStringLiteral("PWD")), QStringLiteral("hisSecret"));
    EXPECT_EQ(ConnectStringValue(app.m_strHisConnect, QStringLiteral("Timeout")), QStringLiteral("5"));
    // "ODBC;" goes whatever its case.
    EXPECT_EQ(app.m_strLisConnect, QStringLiteral("DSN=lis;PWD=typed"));

    // Each row is edited text, stored text and expected result. A password that is still the mask
    // is replaced by the stored one, even when another option such as the DSN has changed. A
    // retyped password wins, and one taken out stays out. The last row shows that the key Password
    // works like PWD and that a braced value with a semicolon comes back whole.
    const struct { const char *edited; const char *stored; const char *result; } cases[] = {
        {"DSN=a;PWD=******", "DSN=a;PWD=old", "DSN=a;PWD=old"},
        {"DSN=b;PWD=******", "DSN=a;PWD=old", "DSN=b;PWD=old"},
        {"DSN=a;PWD=new", "DSN=a;PWD=old", "DSN=a;PWD=new"},
        {"DSN=a", "DSN=a;PWD=old", "DSN=a"},
        {"DSN=a;Password=******", "DSN=a;Password={x;y}", "DSN=a;Password={x;y}"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(KeepMaskedPassword(QString::fromUtf8(c.edited), QString::fromUtf8(c.stored)),
                  QString::fromUtf8(c.result)) << c.edited;
}

TEST_F(FerrowPages, AMissingHisTableIsToldInChinese)
{
    // Dropped before the sheet exists, so its first reading of the departments fails.
    his.Execute(QStringLiteral("DROP TABLE DEPT_DICT"));
    // Needed for the failure to happen at all: without a LIS connect string the page does not read
    // the department list either.
    app.m_strLisConnect = lisConnect;
    CScriptedPrompter prompter;
    // In place before show, because showing the sheet reads the lists and tells the failure.
    PrompterOverride over(prompter);
    CFerrowSheet sheet(app);
    sheet.show();
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_EQ(prompter.messages().first(), QStringLiteral("数据库操作失败: 数据库中没有表 DEPT_DICT."));
    // The text has to be in the operator's words, not in those of the database driver.
    EXPECT_TRUE(InOperatorWords(prompter.messages()));
    // What the LIS gave before the failure stays.
    EXPECT_EQ(sheet.HisPage()->m_hemo.names->count(), 2);
}

TEST_F(FerrowPages, ChoiceListsComeFromTheLisAndTheHis)
{
    // No LIS connect string: no item list, and no department list either.
    {
        CFerrowSheet sheet(app);
        // The lists are filled when the page is shown, not when the sheet is built.
        sheet.show();
        EXPECT_EQ(sheet.HisPage()->m_hemo.names->count(), 0);
        EXPECT_EQ(sheet.HisPage()->m_dept.names->count(), 0);
    }
    // Set before the second sheet is built, since a sheet takes its connect strings from the
    // application.
    app.m_strLisConnect = lisConnect;
    CFerrowSheet sheet(app);
    sheet.show();
    CHisProp *page = sheet.HisPage();
    EXPECT_EQ(names(page->m_hemo.names), (QStringList {QStringLiteral("血流变全套"), QStringLiteral("血沉")}));
    // Both item choices offer the same list, read from COMBINE; the departments come from
    // DEPT_DICT of the HIS.
    EXPECT_EQ(names(page->m_sed.names), names(page->m_hemo.names));
    EXPECT_EQ(names(page->m_dept.names), (QStringList {QStringLiteral("检验科"), QStringLiteral("重症")}));
    // The stored values are shown again after the lists were filled.
    EXPECT_EQ(page->m_hemo.names->currentText(), QStringLiteral("血流变"));
    EXPECT_EQ(page->m_hemo.code->text(), QStringLiteral("XLB"));

    // Chosen rows, a typed prefix, a text matching nothing.
    page->m_sed.names->setCurrentIndex(1);
    EXPECT_EQ(page->m_sed.code->text(), QStringLiteral("XC2"));
    // One typed character is enough: "重" begins "重症" and so gives ICU. "尿常规" begins no listed
    // name, and the code is emptied instead of keeping the old one.
    page->m_dept.names->setEditText(QStringLiteral("重"));
    EXPECT_EQ(page->m_dept.code->text(), QStringLiteral("ICU"));
    page->m_hemo.names->setEditText(QStringLiteral("尿常规"));
    EXPECT_TRUE(page->m_hemo.code->text().isEmpty());

    // The HIS lists follow every activation, the LIS instruments only the first.
    sheet.Tabs()->setCurrentIndex(1);
    EXPECT_EQ(names(sheet.LisPage()->m_instrument.names), (QStringList {QStringLiteral("粘度计")}));
    // Both tables grow while the sheet is open, so the next switches show which page reads again:
    // COMBINE goes from two names to three, but the instruments stay at one.
    lis.Execute(QStringLiteral("INSERT INTO COMBINE VALUES ('全血', 'QX')"));
    lis.Execute(QStringLiteral("INSERT INTO INSTRMT VALUES ('血沉仪', 'M2')"));
    sheet.Tabs()->setCurrentIndex(0);
    EXPECT_EQ(page->m_hemo.names->count(), 3);
    sheet.Tabs()->setCurrentIndex(1);
    EXPECT_EQ(sheet.LisPage()->m_instrument.names->count(), 1);
    // What was typed before the switch is kept.
    EXPECT_TRUE(page->m_hemo.code->text().isEmpty());
    // Reading the lists again must not put back the stored codes over what was chosen or emptied
    // by hand.
    EXPECT_EQ(page->m_sed.code->text(), QStringLiteral("XC2"));

    // "..." on the LIS page: the chosen source, less "ODBC;", and its instruments.
    CScriptedPrompter prompter;
    PrompterOverride over(prompter);
    // The answer carries the "ODBC;" prefix, so the equality with lisConnect below shows that the
    // page removes it.
    prompter.answerDataSource(QStringLiteral("ODBC;") + lisConnect);
    sheet.LisPage()->ChooseButton()->click();
    EXPECT_EQ(sheet.LisPage()->m_strConnect, lisConnect);
    // Choosing a source reads the instruments again although the page has been active before, so
    // the second one appears now.
    EXPECT_EQ(sheet.LisPage()->m_instrument.names->count(), 2);
    sheet.LisPage()->m_instrument.names->setCurrentIndex(1);
    EXPECT_EQ(sheet.LisPage()->m_instrument.code->text(), QStringLiteral("M2"));
    // Cancelled: nothing changes.
    sheet.HisPage()->ChooseButton()->click();
    // The one queued answer is used up, so this question counts as cancelled and the connect
    // string stays as it was.
    EXPECT_EQ(sheet.HisPage()->m_strConnect, app.m_strHisConnect);

    sheet.Tabs()->setCurrentIndex(0);
    EXPECT_TRUE(SaveRendering(sheet, QStringLiteral("ferrow-his-page")));
    sheet.Tabs()->setCurrentIndex(1);
    EXPECT_TRUE(SaveRendering(sheet, QStringLiteral("ferrow-lis-page")));
}

TEST_F(FerrowPages, NewOpensTheBindingDialogOfEachPage)
{
    app.m_strLisConnect = lisConnect;
    CFerrowSheet sheet(app);
    QStringList opened;
    for (CSetsPage *page : {static_cast<CSetsPage *>(sheet.HisPage()), static_cast<CSetsPage *>(sheet.LisPage())}) {
        // Only the menu is scripted here. m_editBindings keeps its own handler, so the real
        // binding dialog opens.
        page->m_runMenu = [](QMenu &, const QPoint &) { return int(ID_SEDIMENTATION); };
        // Queued before the click, which blocks in the modal dialog until the lambda closes it.
        // The reference to opened holds for the same reason.
        QTimer::singleShot(0, [&opened] {
            auto *dialog = dynamic_cast<SiteLink::CBindDlg *>(QApplication::activeModalWidget());
            ASSERT_TRUE(dialog);
            const bool his = dynamic_cast<SiteLink::CBindRowDlg *>(dialog) != nullptr;
            // Both dialogs have the same title, so the default table name is what tells them
            // apart.
            opened << dialog->windowTitle() + u':' + dialog->tableEdit()->text();
            EXPECT_TRUE(SaveRendering(*dialog, his ? QStringLiteral("ferrow-his-binding") : QStringLiteral("ferrow-lis-binding")));
            dialog->localFieldCombo()->setEditText(QStringLiteral("全血粘度2"));
            dialog->OnAdd();
            // The dialog is closed in either case; if a refusal by OnOK left it open, the click
            // below would not return.
            if (dialog->OnOK())
                dialog->accept();
            else
                dialog->reject();
        });
        page->NewButton()->click();
    }
    EXPECT_EQ(opened, (QStringList {QStringLiteral("绑定:LAB_TEST_MASTER"), QStringLiteral("绑定:RESULTO")}));
    ASSERT_EQ(sheet.HisPage()->m_sets.size(), 3u);
    EXPECT_EQ(sheet.HisPage()->SetList()->item(2)->text(), QStringLiteral("LAB_TEST_MASTER - 血沉"));
    ASSERT_EQ(sheet.HisPage()->m_sets[2]->m_items.size(), 1u);
    EXPECT_EQ(sheet.HisPage()->m_sets[2]->m_items[0]->m_nKind, CBindItem::kViscosity);
    // The 2 is the number in "全血粘度2" itself, not a position counted from 0.
    EXPECT_EQ(sheet.HisPage()->m_sets[2]->m_items[0]->m_nIndex, 2);
    ASSERT_EQ(sheet.LisPage()->m_sets.size(), 2u);
    EXPECT_EQ(sheet.LisPage()->m_sets[1]->m_strTableName, QStringLiteral("RESULTO"));
}

TEST_F(FerrowPages, OkOfTheSheetRewritesTheSettingsFile)
{
    app.m_strSettingsPath = site.filePath(QStringLiteral("conf/Ferrow.config"));
    // Runs inside the modal loop of DoConfig, with the sheet open. It changes a set and a connect
    // string and then confirms, so that both have to reach the file.
    QTimer::singleShot(0, [] {
        auto *sheet = qobject_cast<CFerrowSheet *>(QApplication::activeModalWidget());
        ASSERT_TRUE(sheet);
        sheet->HisPage()->SetList()->setCurrentRow(0);
        sheet->HisPage()->DeleteButton()->click();
        sheet->LisPage()->ConnectEdit()->setText(QStringLiteral("DSN=lis;PWD=lisSecret"));
        sheet->accept();
    });
    app.DoConfig(nullptr);
    // DoConfig has returned, so the deletion on the HIS page has reached the application: one of
    // two sets is left.
    EXPECT_EQ(app.m_hisSets.size(), 1u);
    const QByteArray stored = readFile(app.m_strSettingsPath);
    ASSERT_FALSE(stored.isEmpty());
    // Neither the password from the set-up nor the one typed into the sheet may stand readable in
    // the file.
    for (const char *secret : {"hisSecret", "lisSecret"})
        EXPECT_FALSE(stored.contains(secret)) << secret;
    // A fresh application reads the bytes back, so the counts come from the file and not from what
    // app still holds in memory.
    CFerrowApp back;
    ASSERT_TRUE(back.ReadSettings(stored));
    EXPECT_EQ(back.m_hisSets.size(), 1u);
    EXPECT_EQ(back.m_lisSets.size(), 1u);
}

} // namespace
