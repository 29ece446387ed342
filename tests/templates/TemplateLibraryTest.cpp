// The template library on a temporary folder.
#include "TemplateFixture.h"

#include "templates/CPTSelTmpDlg.h"

#include <QComboBox>
#include <QMenu>
#include <QTemporaryDir>

namespace {

// Saves a document with no objects, which is still a complete template that can be loaded again. A
// failed assertion here returns from this helper, not from the calling test.
void WriteTemplate(const QString &path)
{
    CPTDoc doc;
    ASSERT_TRUE(doc.OnSaveDocument(path));
}

} // namespace

// Every test gets an empty folder and its own library, but the default template name is static and
// shared between them.
class TemplateLibraryTest : public testing::Test
{
protected:
    // QTemporaryDir::path() has no trailing separator, so one is added here.
    void SetUp() override { library.SetFolder(dir.path() + "/"); }
    // The static name outlives the library object; without this reset a name chosen in one test
    // would still be set in the next.
    void TearDown() override { CPTDocTemplate::SetDefaultTemplateName(QString()); }

    QTemporaryDir dir;
    CPTDocTemplate library;
};

TEST_F(TemplateLibraryTest, MenuDoublesAmpersands)
{
    WriteTemplate(dir.filePath("A&B.ptp"));
    library.RefreshTemplateList();
    WriteTemplate(dir.filePath("C.ptp"));
    library.RefreshTemplateList();
    QStringList texts = library.TemplateMenuTexts();
    texts.sort();
    EXPECT_EQ(texts.size(), 2);
    const QStringList names = library.Names();
    // The position is looked up, so the test does not depend on the list's order. At index 0 the
    // text is "&1 A&&B": the first ampersand marks the shortcut digit, the doubled one shows as a
    // plain ampersand.
    EXPECT_EQ(library.TemplateMenuTexts()[names.indexOf("A&B")], QStringLiteral("&%1 A&&B").arg(names.indexOf("A&B") + 1));

    QMenu menu;
    menu.addAction(QStringLiteral("新建(&N)..."));
    library.UpdateTemplateMenu(&menu);
    library.UpdateTemplateMenu(&menu);   // replaces its own entries
    // One fixed entry plus two templates; a second update that appended would give five.
    ASSERT_EQ(menu.actions().size(), 3);
    EXPECT_EQ(menu.actions()[1]->text(), library.TemplateMenuTexts()[0]);
}

TEST_F(TemplateLibraryTest, EighteenFilesListSixteenInTheMenu)
{
    for (int i = 0; i < 18; ++i)
        WriteTemplate(dir.filePath(QStringLiteral("T%1.ptp").arg(i)));
    library.RefreshTemplateList();
    EXPECT_EQ(library.Names().size(), 18);
    const QStringList texts = library.TemplateMenuTexts();
    ASSERT_EQ(texts.size(), 16);
    // The shortcut digit is the last digit of the one-based position: index 9 is the tenth entry
    // and gets 0, index 10 is the eleventh and gets 1 again.
    EXPECT_TRUE(texts[9].startsWith("&0 "));
    EXPECT_TRUE(texts[10].startsWith("&1 "));
}

TEST_F(TemplateLibraryTest, ExtensionInAnyCaseKeepsTheRealFileName)
{
    WriteTemplate(dir.filePath("X.PTP"));
    WriteFile(dir.filePath("notes.txt"), "x");
    library.RefreshTemplateList();
    EXPECT_EQ(library.Names(), QStringList{"X"});
    // Loading must open X.PTP, although the listed name has lost its extension; a path rebuilt
    // with ".ptp" would miss it on a case-sensitive file system.
    EXPECT_TRUE(library.LoadTemplateByName("X"));
}

TEST_F(TemplateLibraryTest, EmptyFolder)
{
    library.RefreshTemplateList();
    EXPECT_TRUE(library.Names().isEmpty());
    QMenu menu;
    library.UpdateTemplateMenu(&menu);
    ASSERT_EQ(menu.actions().size(), 1);
    EXPECT_EQ(menu.actions()[0]->text(), QStringLiteral("(空)"));
    EXPECT_FALSE(menu.actions()[0]->isEnabled());
    library.InitDefaultTemplateName(QString());
    EXPECT_TRUE(CPTDocTemplate::DefaultTemplateName().isEmpty());
}

TEST_F(TemplateLibraryTest, ChoiceDialogPrefersAnEqualName)
{
    // "Report" stands first, so a search by prefix alone would pick it for "Rep" as well.
    const QStringList names = {"Report", "Rep"};
    CPTSelTmpDlg exact(names, "Rep");
    EXPECT_EQ(exact.styleCombo()->currentText(), QStringLiteral("Rep"));
    // No name equals "re", so the first one that begins with it, ignoring case, is selected.
    CPTSelTmpDlg prefix(names, "re");
    EXPECT_EQ(prefix.styleCombo()->currentText(), QStringLiteral("Report"));
    EXPECT_EQ(exact.styleCombo()->objectName(), QStringLiteral("1071"));
}

TEST_F(TemplateLibraryTest, ChoosingChangesTheDefaultForTheRun)
{
    WriteTemplate(dir.filePath("Rep.ptp"));
    WriteTemplate(dir.filePath("Report.ptp"));
    library.RefreshTemplateList();
    library.InitDefaultTemplateName(QStringLiteral("Rep"));
    // The callback takes the place of running the dialog: it selects a name and returns the result
    // code a user's click would give.
    const bool changed = library.ChooseDefaultTemplate(nullptr, [](QDialog &dialog) {
        auto &choice = static_cast<CPTSelTmpDlg &>(dialog);
        choice.styleCombo()->setCurrentText(QStringLiteral("Report"));
        choice.accept();
        return int(QDialog::Accepted);
    });
    EXPECT_TRUE(changed);
    EXPECT_EQ(CPTDocTemplate::DefaultTemplateName(), QStringLiteral("Report"));
    EXPECT_FALSE(library.ChooseDefaultTemplate(nullptr, [](QDialog &) { return int(QDialog::Rejected); }));
    EXPECT_EQ(CPTDocTemplate::DefaultTemplateName(), QStringLiteral("Report"));
}

TEST_F(TemplateLibraryTest, MissingWrongCaseAndDamagedTemplates)
{
    WriteTemplate(dir.filePath("Rep.ptp"));
    // Five bytes, far short of the 260-byte header, so the file is listed but cannot be read.
    WriteFile(dir.filePath("Bad.ptp"), "Lumet");
    library.RefreshTemplateList();
    auto &prompter = TestEnv::prompter();
    // The lookup respects case: "rep" does not find "Rep" and reports the same message as a name
    // that does not exist.
    EXPECT_EQ(library.LoadTemplateByName("rep"), nullptr);
    EXPECT_EQ(library.LoadTemplateByName("Gone"), nullptr);
    EXPECT_EQ(library.LoadTemplateByName("Bad"), nullptr);
    const QStringList messages = prompter.messages();
    ASSERT_EQ(messages.size(), 3);
    EXPECT_EQ(messages[0], QStringLiteral("没有这个打印模板, 请重新选择一个打印模板!"));
    EXPECT_EQ(messages[1], messages[0]);
    EXPECT_FALSE(messages[2].isEmpty());
    EXPECT_TRUE(library.LoadTemplateByName("Rep"));
}

TEST_F(TemplateLibraryTest, SavingANewTemplateListsItAtOnce)
{
    library.RefreshTemplateList();
    CPTDoc doc;
    // The document must know its library before it is saved, since no refresh follows the save.
    doc.SetLibrary(&library);
    ASSERT_TRUE(doc.OnSaveDocument(dir.filePath("New.ptp")));
    EXPECT_EQ(library.Names(), QStringList{"New"});
}
