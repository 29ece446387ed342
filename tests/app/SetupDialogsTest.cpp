// The set-up dialogs on the delivered databases of a started workstation, driven offscreen.
#include "StartedApp.h"

#include "app/CAnalyseDlg.h"
#include "app/CItemPropDlg.h"
#include "app/CLibDlg.h"
#include "app/CPropAlarm.h"
#include "app/CSetItemDlg.h"
#include "app/CSetShearRateDlg.h"
#include "app/CSettingsSheet.h"
#include "document/CHemraDoc.h"
#include "document/DocumentSettings.h"
#include "model/AnalysisText.h"
#include "model/AppSettings.h"
#include "model/CItemSet.h"
#include "model/CLibrarySet.h"
#include "model/CShearRateSet.h"
#include "platform/DaoException.h"
#include "platform/Database.h"
#include "widgets/CInputDlg.h"

#include "support/RenderingPath.h"
#include "support/WidgetInput.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace {

// Types text one character at a time as key presses (QTest's key clicks take ASCII only).
void typeText(QWidget *widget, const QString &text)
{
    // Each character arrives as a separate key press, so whatever the dialog does on every
    // keystroke happens here too, which setText() in one go would not exercise. The text travels
    // in the event, and the key code stays unknown.
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &release);
    }
}

// Helpers come in two kinds: some read the database through new recordsets, past the dialogs, and
// others script or operate the dialogs. The tests compare the two views.
class SetupDialogs : public StartedApp
{
protected:
    void SetUp() override
    {
        StartedApp::SetUp();
        // The phrase list is shared by the whole process, so it is emptied before and after each
        // test to keep changed phrases from leaking into the next one.
        AnalysePhrases().clear();
    }
    void TearDown() override
    {
        AnalysePhrases().clear();
        AppFixture::TearDown();
    }

    // Entries of a library class in [Order]: "code|name|order", a Null code as "<null>".
    QStringList libEntries(const QString &className)
    {
        CLibrarySet set(app.pLibraryDb.get());
        set.OpenClass(className);
        QStringList entries;
        for (; !set.IsEOF(); set.MoveNext()) {
            // The code is fetched as a field value because that can be asked for Null. The plain
            // text alone would not set a Null code apart from an empty one.
            const DaoValue code = set.GetFieldValue(QStringLiteral("Code"));
            entries << QStringLiteral("%1|%2|%3").arg(code.isNull() ? QStringLiteral("<null>") : set.m_Code,
                                                      set.m_Name).arg(set.m_Order);
        }
        return entries;
    }
    static QStringList texts(const QTreeWidget *list, int column = 0)
    {
        QStringList out;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            out << list->topLevelItem(i)->text(column);
        return out;
    }
    static QStringList texts(const QListWidget *list)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }
    // Finds a control by the dialogs' naming scheme, "IDC_" plus its number. The result is null
    // when no child has both that name and the type T.
    template <class T>
    static T *control(QWidget &dialog, int id)
    {
        return dialog.findChild<T *>(QStringLiteral("IDC_%1").arg(id));
    }
    // The item of that name: found, its Order, Test and UserItem.
    struct Item
    {
        // These defaults are what a lookup returns for an absent item. Order is -1 there because 0
        // is a real first place.
        bool found = false;
        int order = -1;
        bool test = false;
        bool user = false;
        QString unit;
        QString itemClass;
    };
    Item item(const QString &name)
    {
        CItemSet set(app.pDataDb.get());
        set.SetFilter(QStringLiteral("[Name] = ?"), {name});
        set.Open();
        if (set.IsEOF())
            return {};
        // The values are matched to the members by position, so this list must follow the order in
        // which Item declares them.
        return {true, set.m_Order, set.m_Test, set.m_UserItem, set.m_Unit, set.m_Class};
    }
    // The next CItemPropDlg gets these texts and OK.
    void answerItem(const QString &name, const QString &itemClass, const QString &unit = QString())
    {
        // The texts are captured by copy because the dialog opens after this function has
        // returned.
        app.onDialog = [=](QDialog &d) {
            return acceptAs<CItemPropDlg>(d, [&](CItemPropDlg &p) {
                p.edit(CItemPropDlg::IDC_NAME)->setText(name);
                p.edit(CItemPropDlg::IDC_CLASS)->setText(itemClass);
                p.edit(CItemPropDlg::IDC_UNIT)->setText(unit);
            });
        };
    }
    // Edits a shear-rate row's label in its editor and ends the edit with Enter.
    static void editLabel(CSetShearRateDlg &dlg, int row, const QString &text)
    {
        // OnChange() acts on the current row and opens its in-place editor, so the row is made
        // current first. The editor is then found as a child of the list's viewport.
        QTreeWidgetItem *item = dlg.list()->topLevelItem(row);
        dlg.list()->setCurrentItem(item);
        dlg.OnChange();
        auto *editor = dlg.list()->viewport()->findChild<QLineEdit *>();
        ASSERT_NE(editor, nullptr);
        editor->setText(text);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();   // the delegate commits through a queued call
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);   // the editor goes
    }
    QStringList storedRates()
    {
        // Rates come in the recordset's own order, which the tests expect to be ascending whatever
        // order the dialog's list shows.
        CShearRateSet set(app.pDataDb.get());
        set.Open();
        QStringList rates;
        for (; !set.IsEOF(); set.MoveNext())
            rates << QString::number(set.m_ShearRate);
        return rates;
    }
};

} // namespace

// Typing a known code selects its entry and turns the add button into a replace button, but a name
// typed beforehand survives. Replacing becomes possible once the name is edited again.
TEST_F(SetupDialogs, LibraryTypedCodeSelectsItsEntryAndEnterReplacesTheName)
{
    CLibDlg dlg(app.pLibraryDb.get());
    ASSERT_TRUE(WidgetInput::ShowActive(&dlg));
    // The name goes in before the code, so that selecting the entry has a typed name it could
    // overwrite.
    typeText(dlg.nameEdit(), "新内科");
    typeText(dlg.codeEdit(), "nk");
    ASSERT_EQ(dlg.list()->selectedItems().size(), 1);
    EXPECT_EQ(dlg.list()->selectedItems().first()->text(1), "内科");
    EXPECT_EQ(dlg.nameEdit()->text(), "新内科");   // the typed name is kept
    EXPECT_EQ(dlg.addButton()->text(), "替换");
    EXPECT_FALSE(dlg.addButton()->isEnabled());
    EXPECT_TRUE(dlg.deleteButton()->isEnabled());

    // One more character is an edit made after the entry was selected, and this enables the
    // button.
    typeText(dlg.nameEdit(), "一");
    EXPECT_TRUE(dlg.addButton()->isEnabled());
    QTest::keyClick(dlg.nameEdit(), Qt::Key_Return);
    EXPECT_TRUE(dlg.isVisible());   // adding never closes the dialog
    // The entry is changed in place: still first, still with Order 0.
    EXPECT_EQ(libEntries("科别").first(), "nk|新内科一|0");
    EXPECT_EQ(dlg.list()->topLevelItem(0)->text(1), "新内科一");
    EXPECT_EQ(dlg.addButton()->text(), "替换");
    EXPECT_FALSE(dlg.addButton()->isEnabled());
    // The code is left selected, so the next one typed replaces it.
    EXPECT_EQ(dlg.codeEdit()->selectedText(), "nk");
    EXPECT_TRUE(prompter().messages().isEmpty());
}

// A name is copied into the record column of its class when its code is typed there: a name
// that column cannot hold (50 characters for "科别") is refused where it is entered.
TEST_F(SetupDialogs, LibraryNamesLongerThanTheirRecordColumnAreRefused)
{
    CLibDlg dlg(app.pLibraryDb.get());
    ASSERT_TRUE(WidgetInput::ShowActive(&dlg));
    // Kept to show that the refusal stored nothing, and for its size, which is the Order the
    // accepted entry gets at the end.
    const QStringList before = libEntries("科别");
    typeText(dlg.codeEdit(), "cc");
    // 51 characters is one over the limit. The 50 tried afterwards are the longest name that must
    // pass.
    dlg.nameEdit()->setText(QString(51, QChar(u'科')));
    QTest::keyClick(dlg.nameEdit(), Qt::Key_Return);
    EXPECT_EQ(prompter().messages(), QStringList{"名称不能超过50个字符!"});
    EXPECT_EQ(libEntries("科别"), before);
    // The button stays enabled, so the name can be shortened and entered again.
    EXPECT_TRUE(dlg.addButton()->isEnabled());

    prompter().clear();
    dlg.nameEdit()->setText(QString(50, QChar(u'科')));
    QTest::keyClick(dlg.nameEdit(), Qt::Key_Return);
    EXPECT_TRUE(prompter().messages().isEmpty());
    // Orders count from 0, so a list of n entries gives the new one Order n.
    EXPECT_EQ(libEntries("科别").last(), QStringLiteral("cc|%1|%2").arg(QString(50, QChar(u'科'))).arg(before.size()));
}

// Both kinds of quote appear in the code and in the name, since either could end a string early in
// a query built from text. Storing and finding must treat them as ordinary characters.
TEST_F(SetupDialogs, LibraryAppendsNewEntriesAndFindsQuotesLiterally)
{
    CLibDlg dlg(app.pLibraryDb.get());
    ASSERT_TRUE(WidgetInput::ShowActive(&dlg));
    const int before = dlg.list()->topLevelItemCount();
    typeText(dlg.codeEdit(), "o'k\"");
    typeText(dlg.nameEdit(), "O'Brien \"诊所\"");
    EXPECT_EQ(dlg.addButton()->text(), "添加");
    // Enter in the code box adds the entry just as it does in the name box.
    QTest::keyClick(dlg.codeEdit(), Qt::Key_Return);
    EXPECT_EQ(libEntries("科别").last(), QStringLiteral("o'k\"|O'Brien \"诊所\"|%1").arg(before));
    EXPECT_EQ(dlg.list()->topLevelItemCount(), before + 1);
    // The new entry is appended at index before and is left selected.
    EXPECT_EQ(dlg.list()->selectedItems().value(0), dlg.list()->topLevelItem(before));

    // Typed again from scratch, the quoted code finds its entry.
    dlg.setClass(1);
    // Switching to another class and back empties both boxes, so the search below starts from
    // nothing.
    dlg.setClass(0);
    typeText(dlg.codeEdit(), "o'k\"");
    ASSERT_EQ(dlg.list()->selectedItems().size(), 1);
    // The name box was empty this time, so the entry's name is filled in. In the first library
    // test a typed name was kept instead.
    EXPECT_EQ(dlg.nameEdit()->text(), "O'Brien \"诊所\"");
    EXPECT_EQ(dlg.addButton()->text(), "替换");
}

// An entry without a code is identified by its name among the other entries without one. The same
// name may therefore stand twice, once with a code and once without.
TEST_F(SetupDialogs, LibraryNameOnlyEntriesAreKeptApartFromCodedOnes)
{
    CLibDlg dlg(app.pLibraryDb.get());
    ASSERT_TRUE(WidgetInput::ShowActive(&dlg));
    dlg.setClass(1);   // "送检医生", empty as delivered
    typeText(dlg.codeEdit(), "zs");
    typeText(dlg.nameEdit(), "张三");
    dlg.OnAdd();
    // A character is typed and cleared again so that the box returns to empty by way of a change,
    // not by never being touched.
    typeText(dlg.codeEdit(), "x");
    dlg.codeEdit()->clear();   // back to an empty code
    dlg.nameEdit()->clear();
    typeText(dlg.nameEdit(), "张三");
    EXPECT_TRUE(dlg.list()->selectedItems().isEmpty());   // the coded entry is not name-only
    EXPECT_TRUE(dlg.addButton()->isEnabled());
    dlg.OnAdd();
    // The empty code is stored as Null, and the second entry takes Order 1, the next in this
    // class.
    EXPECT_EQ(libEntries("送检医生"), (QStringList{"zs|张三|0", "<null>|张三|1"}));

    // Found by its name among the entries without code, replaced in place.
    dlg.setClass(1);
    typeText(dlg.nameEdit(), "张三");
    ASSERT_EQ(dlg.list()->selectedItems().value(0), dlg.list()->topLevelItem(1));
    EXPECT_FALSE(dlg.addButton()->isEnabled());
    EXPECT_EQ(dlg.addButton()->text(), "添加");
    // Adding a name that is already there without a code must not make a second entry, so the
    // stored list is the same as before.
    dlg.OnAdd();
    EXPECT_EQ(libEntries("送检医生"), (QStringList{"zs|张三|0", "<null>|张三|1"}));

    dlg.OnDelete();
    EXPECT_EQ(libEntries("送检医生"), QStringList{"zs|张三|0"});
    EXPECT_EQ(texts(dlg.list(), 0), QStringList{"zs"});
    EXPECT_EQ(dlg.addButton()->text(), "添加");
    // After the deletion nothing matches the name still in the box, so it could be added again.
    EXPECT_TRUE(dlg.addButton()->isEnabled());
}

// Deleting leaves a gap in the Order values. Moving must still exchange neighbours as listed, and
// each button must follow what the selected row allows.
TEST_F(SetupDialogs, LibraryMovesSwapAcrossGapsAndSwitchingClassClearsTheBoxes)
{
    CLibDlg dlg(app.pLibraryDb.get());
    ASSERT_TRUE(WidgetInput::ShowActive(&dlg));
    dlg.list()->topLevelItem(1)->setSelected(true);   // "xnk", Order 1
    dlg.OnDelete();
    dlg.list()->topLevelItem(0)->setSelected(true);
    // The first row has nothing above it, so it can move down but not up.
    EXPECT_FALSE(dlg.upButton()->isEnabled());
    EXPECT_TRUE(dlg.downButton()->isEnabled());
    // True moves the selected entry down. nk goes from row 0 to row 1 and stays selected there.
    dlg.OnMove(true);
    EXPECT_EQ(texts(dlg.list(), 0).mid(0, 3), (QStringList{"sjk", "nk", "nfm"}));
    EXPECT_EQ(dlg.list()->selectedItems().value(0), dlg.list()->topLevelItem(1));
    // The pair that changed places ends with Orders 1 and 2, while nfm keeps its 3. The stored
    // order has to agree with the list shown.
    EXPECT_EQ(libEntries("科别").mid(0, 3), (QStringList{"sjk|神经内科|1", "nk|内科|2", "nfm|内分泌科|3"}));

    // A new entry after the deletion takes an Order another one holds.
    dlg.setClass(0);
    typeText(dlg.codeEdit(), "yk");
    typeText(dlg.nameEdit(), "眼科");
    dlg.OnAdd();
    // The new Order is the number of entries present, 8 once one has been deleted, and not the
    // highest Order plus one.
    EXPECT_TRUE(libEntries("科别").contains("yk|眼科|8"));

    // Selects an entry so that the switch below has boxes to empty and buttons to disable.
    dlg.list()->topLevelItem(2)->setSelected(true);
    // The class buttons have consecutive ids, so the first id plus 4 is the button of class index
    // 4.
    QTest::mouseClick(control<QAbstractButton>(dlg, CLibDlg::IDC_CLASS_FIRST + 4), Qt::LeftButton);
    EXPECT_EQ(dlg.classIndex(), 4);
    EXPECT_EQ(texts(dlg.list(), 1), QStringList{"门诊"});
    EXPECT_TRUE(dlg.codeEdit()->text().isEmpty());
    EXPECT_TRUE(dlg.nameEdit()->text().isEmpty());
    for (QPushButton *button : {dlg.addButton(), dlg.deleteButton(), dlg.upButton(), dlg.downButton()})
        EXPECT_FALSE(button->isEnabled()) << button->text().toStdString();
}

// Goes through adding and then relabelling rates. Both refuse rates that are too small, but a rate
// already present is dropped silently when added and reported when it comes from relabelling.
TEST_F(SetupDialogs, ShearRatesRefuseSmallAndExistingRates)
{
    CSetShearRateDlg dlg(app.pDataDb.get());
    ASSERT_TRUE(WidgetInput::ShowActive(&dlg));
    EXPECT_EQ(texts(dlg.list()), (QStringList{"1", "5", "10", "30", "50", "100", "150", "200"}));
    // Captured by reference, so a single handler serves every add below and puts in whatever this
    // holds when the dialog opens.
    QString typed;
    app.onDialog = [&](QDialog &d) {
        return acceptAs<CInputDlg>(d, [&](CInputDlg &input) { input.valueEdit()->setText(typed); });
    };
    typed = "0.5";
    dlg.OnAdd();
    EXPECT_EQ(prompter().messages(), QStringList{"切变率太小!"});
    typed = "30";   // already there: dropped without a message
    dlg.OnAdd();
    // Still the one message from 0.5, so the duplicate was dropped silently.
    EXPECT_EQ(prompter().messages().size(), 1);
    EXPECT_EQ(dlg.list()->topLevelItemCount(), 8);

    dlg.list()->setCurrentItem(dlg.list()->topLevelItem(0));
    dlg.OnDelete();
    // 1 itself is accepted, while 0.5 was too small. It was deleted first because an existing rate
    // would be dropped.
    typed = "1";
    dlg.OnAdd();
    EXPECT_EQ(texts(dlg.list()).last(), "1");   // appended, not sorted in
    typed = "75";
    dlg.OnAdd();
    EXPECT_EQ(prompter().messages().size(), 1);
    // The input takes a decimal number only: hexadecimal is refused, nothing is added.
    typed = "0x20";
    dlg.OnAdd();
    EXPECT_EQ(prompter().messages().size(), 2);
    EXPECT_EQ(prompter().messages().last(), "请输入一个数字。");
    // 32 is what 0x20 would have become if it were read as hexadecimal.
    EXPECT_FALSE(texts(dlg.list()).contains("32"));

    prompter().clear();
    // Only a decimal number is a rate: anything else reads as 0.
    for (const char *label : {"abc", "nan", "inf", "-Infinity", "0x10", "1e999"}) {
        prompter().clear();
        // Row 6 is "200" by now: with "1" deleted and then "1" and "75" appended, the list reads
        // 5, 10, 30, 50, 100, 150, 200, 1, 75.
        editLabel(dlg, 6, label);   // "200"
        EXPECT_EQ(prompter().messages(), QStringList{"切变率太小!"}) << label;
        // A refused label goes back to the rate it had.
        EXPECT_EQ(dlg.list()->topLevelItem(6)->text(0), "200") << label;
    }
    editLabel(dlg, 6, "30");
    EXPECT_EQ(prompter().messages().last(), "失败! 这个切变率已经存在.");
    EXPECT_EQ(dlg.list()->topLevelItem(6)->text(0), "200");
    // The leading number is taken and the unit behind it ignored, so the row shows a plain 250.
    editLabel(dlg, 6, "250 1/s");
    EXPECT_EQ(dlg.list()->topLevelItem(6)->text(0), "250");
    EXPECT_EQ(storedRates(), (QStringList{"1", "5", "10", "30", "50", "75", "100", "150", "250"}));

    CSetShearRateDlg reopened(app.pDataDb.get());
    // The open dialog lists additions at the end, whereas a newly opened one shows the stored,
    // ascending order.
    EXPECT_EQ(texts(reopened.list()), storedRates());
}

// A unique index keeps equal rates out of the table. Creating it must not fail on, or remove,
// duplicates that are already stored.
TEST_F(SetupDialogs, ShearRateIndexRefusesASecondRowWhereRowsAllow)
{
    EXPECT_THROW(app.pDataDb->Execute("INSERT INTO ShearRate (ShearRate) VALUES (30)"), DaoException);
    // An older database with equal rates keeps them; it only lacks the index.
    app.pDataDb->Execute("DROP INDEX ShearRateByRate");
    app.pDataDb->Execute("INSERT INTO ShearRate (ShearRate) VALUES (30)");
    // With two rows of 30 present the index cannot be created. The call has to return without an
    // exception and leave both rows alone.
    EnsureShearRateIndex(*app.pDataDb);
    EXPECT_EQ(storedRates().count("30"), 2);
    // The highest ShearRateID belongs to the row inserted just above, so the delivered 30 remains.
    app.pDataDb->Execute("DELETE FROM ShearRate WHERE ShearRateID = (SELECT MAX(ShearRateID) FROM ShearRate)");
    // The rates are distinct again, so this call creates the index, and the next insert proves it.
    EnsureShearRateIndex(*app.pDataDb);
    EXPECT_THROW(app.pDataDb->Execute("INSERT INTO ShearRate (ShearRate) VALUES (30)"), DaoException);
}

// Checks the limits of an unused configuration, then changes some under a German locale. Numbers
// must be shown, read and stored with a decimal point whatever the locale is.
TEST_F(SetupDialogs, AlarmLimitsFreshDefaultsAndCLocaleTexts)
{
    CHemraDoc &hemraDoc = *app.Document();
    CSettingsSheet sheet(nullptr, QStringLiteral("报警"), true);
    auto *page = new CPropAlarm(hemraDoc);
    sheet.addPage(page, QStringLiteral("报警设置"));
    const std::pair<int, const char *> fresh[] = {
        {CPropAlarm::IDC_VISC_LOW_MIN, "0"}, {CPropAlarm::IDC_VISC_LOW_MAX, "40"},
        {CPropAlarm::IDC_VISC_HIGH_MIN, "0"}, {CPropAlarm::IDC_VISC_HIGH_MAX, "6.5"},
        {CPropAlarm::IDC_PLASM_MIN, "0"}, {CPropAlarm::IDC_PLASM_MAX, "3"}, {CPropAlarm::IDC_MAX_RETRY, "2"},
    };
    for (const auto &[id, text] : fresh)
        EXPECT_EQ(page->edit(id)->text(), text) << id;
    EXPECT_EQ(page->handleStyle(), 0);

    // A default-constructed QLocale copies the current default, so it has to be taken before the
    // next line changes it.
    const QLocale saved;
    // German writes 8,5 with a comma. "8.5" must still be read as eight and a half.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    ASSERT_TRUE(WidgetInput::ShowActive(&sheet));
    EXPECT_FALSE(sheet.applyButton()->isEnabled());
    // Apply starts disabled, and typing into a field enables it.
    page->edit(CPropAlarm::IDC_VISC_HIGH_MIN)->clear();
    typeText(page->edit(CPropAlarm::IDC_VISC_HIGH_MIN), "1");
    EXPECT_TRUE(sheet.applyButton()->isEnabled());
    page->edit(CPropAlarm::IDC_VISC_HIGH_MAX)->setText("8.5");
    page->setHandleStyle(2);
    sheet.accept();
    QLocale::setDefault(saved);
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    // Accepting has two effects, and both are checked: the texts go into the settings and the
    // numbers into the open document.
    EXPECT_EQ(settings.GetProfileString(DocumentSettings::kAlarm, DocumentSettings::kViscHighMin), "1");
    EXPECT_EQ(settings.GetProfileString(DocumentSettings::kAlarm, DocumentSettings::kViscHighMax), "8.5");
    EXPECT_EQ(settings.GetProfileInt(DocumentSettings::kAlarm, DocumentSettings::kHandleStyle, -1), 2);
    EXPECT_EQ(hemraDoc.fViscHighMin, 1.0f);
    EXPECT_EQ(hemraDoc.fViscHighMax, 8.5f);
    EXPECT_EQ(hemraDoc.nHandleStyle, 2);
}

// Page values pass from the boxes to the document and from there to the settings. Cancel reloads
// the document from the settings, so changes that were never stored vanish and applied ones
// remain.
TEST_F(SetupDialogs, AlarmLimitsCancelRestoresAndANonNumberKeepsThePage)
{
    CHemraDoc &hemraDoc = *app.Document();
    {
        // The inner scope ends this sheet before a second one is opened on the same document.
        CSettingsSheet sheet(nullptr, QStringLiteral("报警"), true);
        auto *page = new CPropAlarm(hemraDoc);
        sheet.addPage(page, QStringLiteral("报警设置"));
        page->edit(CPropAlarm::IDC_PLASM_MAX)->setText("x");
        // A text that is not a number stops the accept: one message, the sheet not accepted, and
        // the document still at 3.
        sheet.accept();
        EXPECT_EQ(prompter().messages(), QStringList{"请输入一个数字。"});
        EXPECT_NE(sheet.result(), QDialog::Accepted);
        EXPECT_EQ(hemraDoc.fPlasmMax, 3.0f);

        // A value exchanged into the document, then Cancel: the stored one comes back.
        page->edit(CPropAlarm::IDC_PLASM_MAX)->setText("4");
        // Validation alone moves 4 into the document without storing it, which is the state Cancel
        // has to undo.
        ASSERT_TRUE(page->OnValidate());
        EXPECT_EQ(hemraDoc.fPlasmMax, 4.0f);
        sheet.reject();
        EXPECT_EQ(hemraDoc.fPlasmMax, 3.0f);
    }
    // 35 differs from both the fresh 40 and the 20 entered below, so the final values show which
    // one won.
    settings.WriteProfileString(DocumentSettings::kAlarm, DocumentSettings::kViscLowMax, "35");
    CSettingsSheet sheet(nullptr, QStringLiteral("报警"), true);
    auto *page = new CPropAlarm(hemraDoc);
    sheet.addPage(page, QStringLiteral("报警设置"));
    page->edit(CPropAlarm::IDC_VISC_LOW_MAX)->setText("20");
    // Enabled by hand, because click() does nothing on a disabled button.
    sheet.applyButton()->setEnabled(true);
    sheet.applyButton()->click();
    EXPECT_FALSE(sheet.applyButton()->isEnabled());
    EXPECT_EQ(settings.GetProfileString(DocumentSettings::kAlarm, DocumentSettings::kViscLowMax), "20");
    sheet.reject();
    // Cancel brings back the stored value, and Apply has made that 20.
    EXPECT_EQ(hemraDoc.fViscLowMax, 20.0f);   // applied values stay
}

// Opens the phrase dialog four times with a different handler each time: plain OK, a cancelled
// edit, an accepted edit, and Restore followed by Cancel. After each, the settings, the shared
// phrase list or both are checked.
TEST_F(SetupDialogs, AnalysePhrasesOkStoresAllTenAndRestoreThenCancelKeepsBuiltIns)
{
    const QStringList builtIn = BuiltInAnalysePhrases();
    app.onDialog = [](QDialog &) { return int(QDialog::Accepted); };
    app.OnAnalysePhrases();
    // The fallback is 0, so a missing entry fails the check. The later check for 0 uses 1 as its
    // fallback for the same reason.
    EXPECT_EQ(settings.GetProfileInt(AppSettings::kAnalyse, "Valid", 0), 1);
    // Each phrase is stored under its index as key, even though nothing was edited.
    for (int i = 0; i < kAnalysePhraseCount; ++i)
        EXPECT_EQ(settings.GetProfileString(AppSettings::kAnalyse, QString::number(i)), builtIn[i]) << i;

    // A typed phrase, then Cancel: nothing changes.
    app.onDialog = [](QDialog &d) {
        // Casting the reference throws if some other dialog was opened, so the test cannot pass on
        // the wrong one.
        dynamic_cast<CAnalyseDlg &>(d).edit(1015)->setText("改了");
        return int(QDialog::Rejected);
    };
    app.OnAnalysePhrases();
    EXPECT_EQ(AnalysePhrases(), builtIn);

    app.onDialog = [](QDialog &d) {
        return acceptAs<CAnalyseDlg>(d, [](CAnalyseDlg &dlg) { dlg.edit(1016)->setText("三项以上偏高"); });
    };
    app.OnAnalysePhrases();
    // Control 1016 belongs to phrase 3. Its neighbour at index 4 is checked as well, to show that
    // no other phrase moved.
    EXPECT_EQ(AnalysePhrases()[3], "三项以上偏高");
    EXPECT_EQ(AnalysePhrases()[4], builtIn[4]);
    EXPECT_EQ(settings.GetProfileString(AppSettings::kAnalyse, "3"), "三项以上偏高");

    app.onDialog = [](QDialog &d) {
        auto &dlg = dynamic_cast<CAnalyseDlg &>(d);
        EXPECT_EQ(dlg.edit(1016)->text(), "三项以上偏高");
        control<QPushButton>(dlg, CAnalyseDlg::IDC_RESTORE)->click();
        // Restore fills the box at once, before the dialog is closed.
        EXPECT_EQ(dlg.edit(1016)->text(), BuiltInAnalysePhrases()[3]);
        return int(QDialog::Rejected);
    };
    app.OnAnalysePhrases();
    // Restore has already marked the stored phrases as not valid, and Cancel does not take that
    // back, so the built-in ones apply again.
    EXPECT_EQ(settings.GetProfileInt(AppSettings::kAnalyse, "Valid", 1), 0);
    EXPECT_EQ(AnalysePhrases(), builtIn);
}

// Adds items to a class that does not exist yet. The apostrophes in the class and in one name
// check that both are stored and found literally.
TEST_F(SetupDialogs, TestItemsAddIntoANewClassWithTheNextOrder)
{
    CSetItemDlg dlg(app.pDataDb.get());
    ASSERT_TRUE(dlg.IsUsable());
    EXPECT_EQ(dlg.classCombo()->itemText(0), "基本信息");
    for (const char *name : {"甲", "乙", "丙", "丁"}) {
        answerItem(name, "新类'别");
        dlg.OnAdd();
    }
    EXPECT_EQ(dlg.classCombo()->currentText(), "新类'别");
    EXPECT_EQ(texts(dlg.inUseList()), (QStringList{"甲", "乙", "丙", "丁"}));
    // Orders in the new class start at 1, so the fourth item gets 4 and the next one 5.
    EXPECT_EQ(item("丁").order, 4);
    answerItem("O'Neil", "新类'别", "g/L");
    dlg.OnAdd();
    const Item added = item("O'Neil");
    EXPECT_EQ(added.order, 5);
    EXPECT_TRUE(added.test);
    EXPECT_TRUE(added.user);
    EXPECT_EQ(added.unit, "g/L");
    // The added item becomes the current one, so a following command acts on it.
    EXPECT_EQ(dlg.inUseList()->currentItem()->text(), "O'Neil");
    EXPECT_TRUE(dlg.IsChanged());

    // A name the database cannot use as a column is refused and the dialog stays.
    app.onDialog = [&](QDialog &d) {
        // Three refused accepts take place in one dialog, since each leaves it open with its
        // result not Accepted. The messages must come in the same order: quote in the name, empty
        // name, empty class.
        auto &p = dynamic_cast<CItemPropDlg &>(d);
        p.edit(CItemPropDlg::IDC_NAME)->setText("a\"b");
        p.accept();
        EXPECT_NE(p.result(), QDialog::Accepted);
        p.edit(CItemPropDlg::IDC_NAME)->clear();
        p.accept();
        p.edit(CItemPropDlg::IDC_NAME)->setText("ok");
        p.edit(CItemPropDlg::IDC_CLASS)->clear();
        p.accept();
        return int(QDialog::Rejected);
    };
    dlg.OnAdd();
    EXPECT_EQ(prompter().messages(), (QStringList{"名称中不能有双引号!", "名称必须填写!", "类别必须填写!"}));
    EXPECT_FALSE(item("a\"b").found);

    prompter().clear();
    dlg.reject();
    // Adding items set the changed flag, so closing the dialog, even by cancelling, shows the
    // restart notice.
    EXPECT_EQ(prompter().messages(), QStringList{"你所做的更改在下一次程序启动时才能生效!"});
}

// Removing a built-in item clears its Test mark and keeps the record, so it can return to its old
// place. Removing a user item deletes the record.
TEST_F(SetupDialogs, TestItemsRemoveRestoreAndReorder)
{
    CSetItemDlg dlg(app.pDataDb.get());
    dlg.classCombo()->setCurrentText("测试结果");
    // Setting the text from code does not emit activated(), which a combo box sends for a user's
    // choice, so it is emitted by hand to make the dialog load the class.
    dlg.classCombo()->activated(dlg.classCombo()->currentIndex());
    const QStringList delivered = texts(dlg.inUseList());
    ASSERT_GE(delivered.size(), 4);
    ASSERT_EQ(delivered[2], "压积");

    dlg.inUseList()->setCurrentRow(2);
    dlg.OnRemove();
    EXPECT_EQ(texts(dlg.removedList()), QStringList{"压积"});
    EXPECT_FALSE(item("压积").test);
    EXPECT_TRUE(item("压积").found);
    dlg.removedList()->setCurrentRow(0);
    dlg.OnRestore();
    EXPECT_TRUE(item("压积").test);
    // The same list as delivered, including the position, because removal left the item's Order
    // alone.
    EXPECT_EQ(texts(dlg.inUseList()), delivered);

    // A removed built-in comes back through adding its name, with the new unit.
    dlg.inUseList()->setCurrentRow(3);
    dlg.OnRemove();
    answerItem("血沉", "测试结果", "mm");
    dlg.OnAdd();
    // Adding the name took the removed item back into use instead of creating a second one, so it
    // left the removed list.
    EXPECT_TRUE(texts(dlg.removedList()).isEmpty());
    EXPECT_TRUE(texts(dlg.inUseList()).contains("血沉"));
    EXPECT_EQ(item("血沉").unit, "mm");
    EXPECT_EQ(item("血沉").order, 3);   // same class: its place is kept

    // A user item is deleted for good.
    answerItem("用户项", "测试结果");
    dlg.OnAdd();
    // The item just added is the current one, so this removes it without selecting a row first.
    dlg.OnRemove();
    EXPECT_FALSE(item("用户项").found);

    // A built-in item keeps its name and class.
    dlg.inUseList()->setCurrentRow(1);
    // Both start as true, so the checks below fail if the dialog never opens.
    bool nameEnabled = true, classEnabled = true;
    app.onDialog = [&](QDialog &d) {
        auto &p = dynamic_cast<CItemPropDlg &>(d);
        nameEnabled = p.edit(CItemPropDlg::IDC_NAME)->isEnabled();
        classEnabled = p.edit(CItemPropDlg::IDC_CLASS)->isEnabled();
        EXPECT_EQ(p.edit(CItemPropDlg::IDC_NAME)->text(), "血浆粘度");
        return int(QDialog::Rejected);
    };
    dlg.OnChange();
    EXPECT_FALSE(nameEnabled);
    EXPECT_FALSE(classEnabled);

    // Reordering alone renumbers the class from 0 and needs no notice at close.
    CSetItemDlg fresh(app.pDataDb.get());
    fresh.classCombo()->setCurrentText("测试结果");
    // A second dialog starts without the changed flag that the edits above set in the first one.
    fresh.classCombo()->activated(fresh.classCombo()->currentIndex());
    fresh.inUseList()->setCurrentRow(2);
    // False moves the item up, here from row 2 to row 1.
    fresh.OnMove(false);
    const QStringList order = texts(fresh.inUseList());
    EXPECT_EQ(order[1], "压积");
    // After the move every item's stored Order equals its row, with no gaps.
    for (int i = 0; i < order.size(); ++i)
        EXPECT_EQ(item(order[i]).order, i) << order[i].toStdString();
    prompter().clear();
    fresh.reject();
    // Reordering does not count as a change that needs a restart, so closing stays silent.
    EXPECT_TRUE(prompter().messages().isEmpty());
}

// Runs each set-up command from the frame's menu, so the path from action to dialog is covered and
// not just the dialog classes. Each dialog is saved as a picture and then rejected, so nothing is
// stored.
TEST_F(SetupDialogs, EachDialogOpensFromItsMenuCommandAndIsRendered)
{
    CMainFrame &frame = *app.MainFrame();
    frame.UpdateCommandUI();
    QStringList rendered;
    app.onDialog = [&](QDialog &d) {
        // The handler stands in for the user, so it shows the dialog itself and lets layout and
        // painting run before taking the picture.
        d.show();
        QCoreApplication::processEvents();
        // The class name goes into the file name, which gives different dialog classes different
        // pictures.
        const QString name = QStringLiteral("setup_%1.png").arg(d.metaObject()->className());
        EXPECT_TRUE(d.grab().save(RenderingPath(name)));
        rendered << name;
        d.hide();
        return int(QDialog::Rejected);
    };
    for (int id : {ID_LIBRARY, ID_TEST_ITEMS, ID_NORMAL_VALUES, ID_SHEAR_RATES, ID_ALARM_LIMITS, ID_ANALYSE_PHRASES}) {
        ASSERT_TRUE(frame.Action(id)->isEnabled()) << id;
        frame.Action(id)->trigger();
    }
    // Titles are recorded in opening order and so must match the order of the ids in the loop.
    EXPECT_EQ(app.dialogs, (QStringList{"库", "测试项目", "正常值设置", "切变率", "报警", "分析结果"}));
    EXPECT_EQ(rendered.size(), 6);

    // The library dialog with an entry found by its code and an item's properties.
    CLibDlg lib(app.pLibraryDb.get());
    ASSERT_TRUE(WidgetInput::ShowActive(&lib));
    typeText(lib.codeEdit(), "xnk");
    EXPECT_TRUE(lib.grab().save(RenderingPath("setup_CLibDlg_found.png")));
    CItemPropDlg prop;
    // This dialog is not opened by a command, so the test fills its fields itself. That has to
    // happen before OnInitDialog() for the values to appear in the picture.
    prop.strName = "血浆粘度";
    prop.strUnit = "mPa·s";
    prop.strClass = "测试结果";
    prop.bAdd = 0;
    prop.OnInitDialog();
    ASSERT_TRUE(WidgetInput::ShowActive(&prop));
    EXPECT_TRUE(prop.grab().save(RenderingPath("setup_CItemPropDlg.png")));
}
