// Lomar's configuration: the binding dialog's rules, the configuration dialog over clones
// with its masked connect string, and DoConfig writing "Lomar.config".
#include "LomarSets.h"
#include "PlugInFixture.h"

#include "platform/ProtectedText.h"
#include "plugins/lomar/CBindDlg.h"
#include "plugins/lomar/CConfigDlg.h"
#include "plugins/lomar/CLomarApp.h"
#include "plugins/odbc/OdbcConnection.h"
#include "support/WidgetInput.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

namespace {

using Lomar::CBindDlg;
using Lomar::CBindItem;
using Lomar::CBindItems;
using Lomar::CConfigDlg;

using Binding = LomarBinding;

// The tests share one Lomar::CLomarApp that is pointed at the fixture's database before each body
// runs. The dialogs either work on a set or an application built by the test, or are driven
// through DoConfig.
class LomarConfig : public PlugInFixture
{
protected:
    void SetUp() override
    {
        // The base set-up comes first, because app takes its database name from the fixture's
        // dbPath in the next step.
        PlugInFixture::SetUp();
        app.SetDBName(dbPath.toUtf8().constData());
    }

    // Fills both input fields the way a user would, without pressing a button. findText gives -1
    // for a text that is not in the list, and setCurrentIndex(-1) then leaves the combo box
    // without a choice, which is how the tests enter a missing local field.
    static void Enter(CBindDlg &dialog, const QString &remote, const QString &local)
    {
        dialog.m_remote->setText(remote);
        dialog.m_local->setCurrentIndex(dialog.m_local->findText(local));
    }

    Lomar::CLomarApp app;
};

TEST_F(LomarConfig, LocalFieldsPutTheViscosityAndShearRateBlocksInPlaceOfWholeBlood)
{
    CBindItems items;
    CBindDlg dialog(items, dbPath, QString());
    QStringList fields;
    for (int i = 0; i < dialog.m_local->count(); ++i)
        fields << dialog.m_local->itemText(i);
    EXPECT_FALSE(fields.contains(QStringLiteral("全血粘度")));
    const qsizetype first = fields.indexOf(QStringLiteral("全血粘度1"));
    // A missing entry gives -1 and stops the test here, before the fixed offsets below could index
    // outside the list. A result of 0 fails too, so ordinary fields must come before the blocks.
    ASSERT_GT(first, 0);
    // The two blocks are twenty consecutive entries. Counting from 全血粘度1, offset 9 is 全血粘度10,
    // offset 10 is 全血切变率1 and offset 19 is 全血切变率10.
    EXPECT_EQ(fields.mid(first + 9, 2), QStringList({QStringLiteral("全血粘度10"), QStringLiteral("全血切变率1")}));
    EXPECT_EQ(fields.at(first + 19), QStringLiteral("全血切变率10"));
    // Nothing is preselected, so a local field has to be picked before the first Add.
    EXPECT_EQ(dialog.m_local->currentIndex(), -1);
    EXPECT_TRUE(fields.contains(QStringLiteral("姓名")));

    // Data.mdb missing: its error is shown and the dialog still edits the set.
    prompter().clear();
    CBindDlg without(items, TestEnv::root() + QStringLiteral("nowhere/Data.mdb"), QString());
    EXPECT_EQ(without.m_local->count(), 0);
    EXPECT_EQ(prompter().messages().size(), 1);
}

TEST_F(LomarConfig, AddChangeAndDeleteFollowTheRules)
{
    auto items = LomarSet(QString(), {});
    // The dialog holds the set by reference: OnAdd, OnChange and OnDelete show in *items while the
    // dialog is still open, which is why the checks below read the set before OK.
    CBindDlg dialog(*items, dbPath, QString());
    // QApplication::focusWidget reports a widget of the active window, so the focus checks below
    // need the dialog shown and active first.
    ASSERT_TRUE(WidgetInput::ShowActive(&dialog));
    EXPECT_TRUE(dialog.m_add->isDefault());

    // Refusals, each with its message and the focus on the field to mend.
    const struct
    {
        QString remote, local, message;
        QWidget *focus;
    } refused[] = {
        {QString(), QStringLiteral("姓名"), QStringLiteral("请填写远程字段!"), dialog.m_remote},
        {QStringLiteral("PATNAME"), QString(), QStringLiteral("请选择本地字段!"), dialog.m_local},
    };
    for (const auto &c : refused) {
        prompter().clear();
        // Focus is parked on the table name, which neither case expects, so the check after OnAdd
        // shows that the refusal itself moved it.
        dialog.m_table->setFocus();
        Enter(dialog, c.remote, c.local);
        dialog.OnAdd();
        EXPECT_EQ(prompter().messages(), QStringList(c.message));
        EXPECT_EQ(QApplication::focusWidget(), c.focus) << c.message.toStdString();
        EXPECT_TRUE(items->m_items.empty());
    }

    prompter().clear();
    Enter(dialog, QStringLiteral("NAME"), QStringLiteral("姓名"));
    dialog.OnAdd();
    Enter(dialog, QStringLiteral("V3"), QStringLiteral("全血粘度3"));
    dialog.OnAdd();
    Enter(dialog, QStringLiteral("R1"), QStringLiteral("全血切变率1"));
    dialog.OnAdd();
    EXPECT_TRUE(prompter().messages().isEmpty());
    // Kind and index follow from the local field's name. A plain field such as 姓名 gives 0 and 0, a
    // viscosity gives kind 2 and a shear rate kind 1, with the index one below the number in the
    // name: 全血粘度3 becomes 2, 2 and 全血切变率1 becomes 1, 0.
    EXPECT_EQ(LomarBindings(*items), (std::vector<Binding> {{QStringLiteral("NAME"), QStringLiteral("姓名"), 0, 0},
                                                        {QStringLiteral("V3"), QStringLiteral("全血粘度3"), 2, 2},
                                                        {QStringLiteral("R1"), QStringLiteral("全血切变率1"), 1, 0}}));
    // The added row becomes the current one, and the remote field gets the focus with its text
    // selected, so that typing the next name replaces the old one.
    EXPECT_EQ(dialog.m_list->currentItem(), dialog.m_list->topLevelItem(2));
    EXPECT_EQ(QApplication::focusWidget(), dialog.m_remote);
    EXPECT_EQ(dialog.m_remote->selectedText(), QStringLiteral("R1"));

    // A second binding of a remote field is refused without regard to case.
    Enter(dialog, QStringLiteral("name"), QStringLiteral("性别"));
    dialog.OnAdd();
    EXPECT_EQ(prompter().messages(), QStringList(QStringLiteral("远程字段[name]已经存在!")));
    // The refused binding left no trace: the three bindings from before are still the whole set.
    EXPECT_EQ(items->m_items.size(), 3u);

    // Focusing a row shows it; Change takes that field for the focused row.
    dialog.m_list->setCurrentItem(dialog.m_list->topLevelItem(1));
    EXPECT_EQ(dialog.m_remote->text(), QStringLiteral("V3"));
    EXPECT_EQ(dialog.m_local->currentText(), QStringLiteral("全血粘度3"));
    Enter(dialog, QStringLiteral("name"), QStringLiteral("全血切变率10"));
    dialog.OnChange();
    // Row 1 takes "name" although row 0 still holds "NAME", which Add refused a moment ago. The
    // kind and index are worked out again from the new local field: 全血切变率10 gives 1, 9 in place of
    // the 2, 2 of 全血粘度3.
    EXPECT_EQ(LomarBindings(*items)[1], (Binding {QStringLiteral("name"), QStringLiteral("全血切变率10"), 1, 9}));
    EXPECT_EQ(dialog.m_list->topLevelItem(1)->text(0), QStringLiteral("name"));
    EXPECT_EQ(dialog.m_list->topLevelItem(1)->text(2), QStringLiteral("全血切变率10"));

    // Delete takes every selected row with its binding.
    dialog.m_list->clearSelection();
    // The selection was cleared first because row 1 had been made current above. Were it still
    // selected, OnDelete would take it along with rows 0 and 2.
    dialog.m_list->topLevelItem(0)->setSelected(true);
    dialog.m_list->topLevelItem(2)->setSelected(true);
    dialog.OnDelete();
    EXPECT_EQ(LomarBindings(*items), (std::vector<Binding> {{QStringLiteral("name"), QStringLiteral("全血切变率10"), 1, 9}}));
    ASSERT_EQ(dialog.m_list->topLevelItemCount(), 1);
    EXPECT_EQ(dialog.m_list->topLevelItem(0)->text(0), QStringLiteral("name"));

    // OK needs a table name while there are bindings.
    prompter().clear();
    // One binding is left and the table name is empty, so accept must show its message, keep the
    // dialog open and put the focus on the table name.
    dialog.accept();
    EXPECT_EQ(prompter().messages(),
              QStringList(QStringLiteral("远程数据库表名不能为空, 请指定一个表名, 而且这个表应在数据库中存在!")));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(QApplication::focusWidget(), dialog.m_table);
    dialog.m_table->setText(QStringLiteral("dbo.RESULTS"));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(items->m_strTableName, QStringLiteral("dbo.RESULTS"));
}

// The configuration dialog with its binding dialog answered in place.
class ScriptedConfigDlg : public CConfigDlg
{
public:
    using CConfigDlg::CConfigDlg;
    // Receives the binding dialog that OnNew or OnChange has prepared and returns the result code
    // that the configuration dialog then acts on. A test sets it anew before each step that opens
    // a binding dialog.
    std::function<int(CBindDlg &)> answer;

protected:
    // Takes the place of running the binding dialog, so no event loop has to be fed with input.
    // Without an answer the dialog counts as cancelled, since calling an empty std::function would
    // throw.
    int ExecBindDlg(CBindDlg &dialog) override { return answer ? answer(dialog) : int(QDialog::Rejected); }
};

TEST_F(LomarConfig, ConfigurationEditsClonesOfTheSets)
{
    app.m_sets.push_back(LomarSet(QStringLiteral("A"), {{QStringLiteral("X"), QStringLiteral("姓名"), 0, 0}}));
    app.m_sets.push_back(LomarSet(QStringLiteral("B"), {{QStringLiteral("Y"), QStringLiteral("性别"), 0, 0}}));
    ScriptedConfigDlg dialog(app);
    ASSERT_EQ(dialog.m_list->count(), 2);
    // Reads the list afresh on each call, so one helper serves before and after every edit.
    const auto lines = [&] {
        QStringList texts;
        for (int i = 0; i < dialog.m_list->count(); ++i)
            texts << dialog.m_list->item(i)->text();
        return texts;
    };

    // New: OK with a binding appends the set; OK without one or Cancel adds nothing.
    const auto addBinding = [&](CBindDlg &bind) {
        // The name is needed because accept refuses bindings without a table name. The returned
        // value is the dialog's own result, so a refusal there would reach OnNew as a cancel and
        // the set C would be missing below.
        bind.m_table->setText(QStringLiteral("C"));
        Enter(bind, QStringLiteral("Z"), QStringLiteral("年龄"));
        bind.OnAdd();
        bind.accept();
        return bind.result();
    };
    // OK on an untouched, empty set. The three answers in a row differ in one respect each, and
    // just the last one may add a line.
    dialog.answer = [](CBindDlg &) { return int(QDialog::Accepted); };
    dialog.OnNew();
    // The binding dialog is filled in and accepted, yet the answer says Rejected. The
    // configuration dialog must go by that returned code and drop the set, whatever was put into
    // it.
    dialog.answer = [&](CBindDlg &bind) { addBinding(bind); return int(QDialog::Rejected); };
    dialog.OnNew();
    dialog.answer = addBinding;
    dialog.OnNew();
    EXPECT_EQ(lines(), QStringList({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));

    // Change: the set is replaced and its line renamed; the application's set is untouched.
    dialog.m_list->setCurrentRow(0);
    // The binding dialog must open with the focused set's data, here table A. A rename to A2 then
    // has to reach both the dialog's copy and the line in the list.
    dialog.answer = [&](CBindDlg &bind) {
        EXPECT_EQ(bind.m_table->text(), QStringLiteral("A"));
        bind.m_table->setText(QStringLiteral("A2"));
        bind.accept();
        return bind.result();
    };
    dialog.OnChange();
    // Change leaving no binding removes the set.
    dialog.m_list->setCurrentRow(1);
    // Row 1 is B. With its bindings deleted, accept passes and OnChange receives an accepted but
    // empty set, which it removes together with the line. A2 and C remain.
    dialog.answer = [&](CBindDlg &bind) {
        bind.m_list->selectAll();
        bind.OnDelete();
        bind.accept();
        return bind.result();
    };
    dialog.OnChange();
    EXPECT_EQ(lines(), QStringList({QStringLiteral("A2"), QStringLiteral("C")}));
    // After adding, renaming and removing in the dialog, the application still has its two sets
    // and the first is still named A. The edits leave the dialog through TakeSets, not through
    // app.
    EXPECT_EQ(app.m_sets[0]->m_strTableName, QStringLiteral("A"));
    EXPECT_EQ(app.m_sets.size(), 2u);

    dialog.m_list->setCurrentRow(0);
    dialog.OnDelete();
    EXPECT_EQ(lines(), QStringList(QStringLiteral("C")));
    // Hands over the sets the dialog ended up with. A2 was deleted just before, so the one left is
    // C with the binding that addBinding entered.
    const auto sets = dialog.TakeSets();
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(LomarBindings(*sets[0]), (std::vector<Binding> {{QStringLiteral("Z"), QStringLiteral("年龄"), 0, 0}}));
}

TEST_F(LomarConfig, ConnectStringIsShownMaskedAndKeepsThePasswordUnlessANewOneIsTyped)
{
    // The password contains a semicolon and therefore stands in braces. Masking has to take
    // {se;cret} as one value; splitting at the semicolon would leave "cret}" readable in the edit.
    app.m_strConnect = QStringLiteral("DSN=lab;UID=u;PWD={se;cret}");
    CConfigDlg dialog(app);
    EXPECT_EQ(dialog.m_connect->text(), QStringLiteral("DSN=lab;UID=u;PWD=******"));
    EXPECT_FALSE(dialog.m_connect->text().contains(QStringLiteral("cret")));

    // An unchanged mask stands for the stored password, which returns with its braces even when
    // the DSN and UID around it were edited. A password typed over the mask replaces it, and a
    // string without PWD gets none added. A leading "ODBC;" is dropped in either case of letters.
    const struct
    {
        QString typed, expected;
    } cases[] = {
        {QStringLiteral("DSN=lab;UID=u;PWD=******"), QStringLiteral("DSN=lab;UID=u;PWD={se;cret}")},
        {QStringLiteral("odbc;DSN=lab2;UID=v;PWD=******"), QStringLiteral("DSN=lab2;UID=v;PWD={se;cret}")},
        {QStringLiteral("ODBC;DSN=lab;PWD=new"), QStringLiteral("DSN=lab;PWD=new")},
        {QStringLiteral("DSN=lab;UID=u"), QStringLiteral("DSN=lab;UID=u")},
    };
    for (const auto &c : cases) {
        dialog.m_connect->setText(c.typed);
        EXPECT_EQ(dialog.ConnectString(), c.expected) << c.typed.toStdString();
    }

    // OK refuses an empty connection, with the focus on the edit.
    ASSERT_TRUE(WidgetInput::ShowActive(&dialog));
    // "ODBC;" counts as empty because nothing is left once the prefix is taken off.
    for (const QString &empty : {QString(), QStringLiteral("ODBC;")}) {
        prompter().clear();
        dialog.m_connect->setText(empty);
        dialog.accept();
        EXPECT_EQ(prompter().messages(), QStringList(QStringLiteral("连接字符串不能为空, 请指定一个连接!")));
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(QApplication::focusWidget(), dialog.m_connect);
    }
}

TEST_F(LomarConfig, ChooserFillsTheEditWithTheCompletedStringMasked)
{
    app.m_strConnect = QStringLiteral("DSN=old;PWD=old");
    CConfigDlg dialog(app);
    // Cancelled: nothing changes, no message.
    dialog.OnChoose();
    EXPECT_EQ(dialog.ConnectString(), QStringLiteral("DSN=old;PWD=old"));
    EXPECT_TRUE(prompter().messages().isEmpty());

    // The answer carries the "ODBC;" prefix so that the last check of this group can show it being
    // removed.
    const QString chosen = QStringLiteral("Driver=SQLite3;Database=") + TestEnv::root() + QStringLiteral("site.db;PWD=pw");
    prompter().answerDataSource(QStringLiteral("ODBC;") + chosen);
    dialog.OnChoose();
    // The search is case-sensitive, so the keyword PWD does not count as a find, while the
    // password "pw" would.
    EXPECT_FALSE(dialog.m_connect->text().contains(QStringLiteral("pw")));
    EXPECT_TRUE(dialog.m_connect->text().contains(QStringLiteral("PWD=******")));
    // The mask must now stand for the chosen password "pw" and no longer for "old", so OnChoose
    // has to replace the remembered password along with the text.
    EXPECT_EQ(ConnectStringValue(dialog.ConnectString(), QStringLiteral("PWD")), QStringLiteral("pw"));
    EXPECT_FALSE(dialog.ConnectString().startsWith(QStringLiteral("ODBC;"), Qt::CaseInsensitive));

    // A connection that fails shows the driver's message and keeps the edit.
    const QString before = dialog.m_connect->text();
    prompter().answerDataSource(QStringLiteral("Driver=NoSuchDriver"));
    dialog.OnChoose();
    EXPECT_EQ(prompter().messages().size(), 1);
    EXPECT_EQ(dialog.m_connect->text(), before);
}

TEST_F(LomarConfig, DoConfigWritesTheSettingsWithThePasswordProtected)
{
    // InitInstance reads stored settings, as the second application below relies on, so the test's
    // own values are set after it.
    app.InitInstance();
    app.m_strConnect = QStringLiteral("DSN=lab;UID=u;PWD=topsecret");
    // DoConfig runs the dialog modally and returns once it is closed. The action is therefore
    // queued first with a zero timer, fires inside the dialog's event loop, finds the dialog as
    // the active modal widget and has to end it with accept or reject.
    const auto run = [&](std::function<void(CConfigDlg &)> act) {
        QTimer::singleShot(0, [act] {
            auto *dialog = dynamic_cast<CConfigDlg *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            act(*dialog);
        });
        app.DoConfig(nullptr);
    };
    // Cancel keeps everything and writes nothing.
    run([](CConfigDlg &dialog) { dialog.reject(); });
    EXPECT_FALSE(QFile::exists(app.m_strSettingsPath));

    app.m_sets.push_back(LomarSet(QStringLiteral("T"), {{QStringLiteral("V"), QStringLiteral("全血粘度2"), 2, 1}}));
    run([](CConfigDlg &dialog) {
        // The edit shows the mask, and the prefix is put in front of it. The file must still
        // receive the real password and no prefix, which the second application confirms below.
        dialog.m_connect->setText(QStringLiteral("ODBC;") + dialog.m_connect->text());
        dialog.m_sexAsNumber->setChecked(true);
        dialog.accept();
    });
    // The raw bytes are searched, so a password written in clear anywhere in the file would be
    // found.
    const QByteArray stored = readFile(app.m_strSettingsPath);
    ASSERT_FALSE(stored.isEmpty());
    EXPECT_FALSE(stored.contains("topsecret"));

    // A fresh application reads the file from the same settings path, so its values can have come
    // from nowhere but DoConfig's output.
    Lomar::CLomarApp back;
    back.InitInstance();
    EXPECT_EQ(back.m_strConnect, QStringLiteral("DSN=lab;UID=u;PWD=topsecret"));
    EXPECT_EQ(back.m_bSexAsNumber, 1);
    ASSERT_EQ(back.m_sets.size(), 1u);
    EXPECT_EQ(LomarBindings(*back.m_sets[0]), (std::vector<Binding> {{QStringLiteral("V"), QStringLiteral("全血粘度2"), 2, 1}}));
}

} // namespace

// A typed table name goes into the statement only as names: each dot-separated part one
// plain name or one whole name in brackets or quotes, with nothing after it.
TEST_F(LomarConfig, OkRefusesATableNameThatIsNotOneNameAPart)
{
    // The set has a binding because the table name is required while there are bindings.
    auto items = LomarSet(QString(), {{QStringLiteral("NAME"), QStringLiteral("姓名"), 0, 0}});
    // "[a]; DROP TABLE T; --]" starts and ends with brackets, but the first "]" closes the name
    // and text follows it. In "[a]]b]" the doubled bracket belongs to the name, so the part ends
    // at the last one. A dot inside brackets does not split: "dbo.[My.Table]" has two parts.
    // "dbo..t" and "t." each have an empty part.
    const struct
    {
        QString name;
        bool accepted;
    } cases[] = {
        {QStringLiteral("[a]; DROP TABLE T; --]"), false}, {QStringLiteral("\"a\"; DROP TABLE T; --"), false},
        {QStringLiteral("[a] b"), false},                  {QStringLiteral("dbo.[a"), false},
        {QStringLiteral("\"a"), false},                    {QStringLiteral("dbo..t"), false},
        {QStringLiteral("t."), false},                     {QStringLiteral("[My Table]"), true},
        {QStringLiteral("dbo.[My.Table]"), true},          {QStringLiteral("[a]]b]"), true},
        {QStringLiteral("\"x\"\"y\".t"), true},            {QStringLiteral("main.out res"), true},
    };
    const QString source = QStringLiteral("Driver=SQLite3;Database=") + TestEnv::root() + QStringLiteral("site.db");
    for (const auto &c : cases) {
        // The set is reused between cases, so a name accepted earlier has to go first. Otherwise a
        // refused case could not show that accept left the set's name alone.
        items->m_strTableName.clear();
        CBindDlg dialog(*items, dbPath, source);
        dialog.m_table->setText(c.name);
        prompter().clear();
        dialog.accept();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted) << c.name.toStdString();
        EXPECT_EQ(items->m_strTableName, c.accepted ? c.name : QString());
        if (c.accepted) {
            EXPECT_TRUE(prompter().messages().isEmpty()) << c.name.toStdString();
        } else {
            ASSERT_EQ(prompter().messages().size(), 1) << c.name.toStdString();
            // The message has to quote the refused name, so the user can see which text was meant.
            EXPECT_TRUE(prompter().messages()[0].contains(c.name)) << prompter().messages()[0].toStdString();
        }
    }
}

// The dialog takes a table name exactly when the upload does: the same rule with the
// quote of the source's own driver (here one that quotes with '`'). Without a source to
// ask, only names that every driver takes pass.
TEST_F(LomarConfig, OkChecksTheTableNameWithTheQuoteOfTheSourcesDriver)
{
#ifndef HEMRA_BACKQUOTE_ODBC
    GTEST_SKIP() << "the SQLite3 ODBC driver is not installed";
#else
    // The macro has to expand to a string literal, since it is joined to its neighbours at compile
    // time.
    const QString source = QStringLiteral("Driver=" HEMRA_BACKQUOTE_ODBC ";Database=") + TestEnv::root()
                           + QStringLiteral("backquote.db");
    {
        // The inner block ends this connection's life once the tables exist, before the
        // application and the dialogs open the same database.
        Odbc::CConnection outside;
        outside.Open(source);
        outside.Execute(QStringLiteral("CREATE TABLE `out res` (V TEXT)"));
        // Here the double quotes are part of the table's name. Under a driver that quotes with '`'
        // they are ordinary characters, so "a" b is one plain name and is accepted, whereas "`a`
        // b" closes its quoted name after a and is refused for the rest.
        outside.Execute(QStringLiteral("CREATE TABLE `\"a\" b` (V TEXT)"));
    }
    app.m_strConnect = source;
    const int id = addRecord({{QStringLiteral("姓名"), DaoValue(QStringLiteral("甲"))}});
    const struct
    {
        QString name;
        bool accepted;
    } cases[] = {
        {QStringLiteral("`out res`"), true},      {QStringLiteral("main.`out res`"), true},
        {QStringLiteral("\"a\" b"), true},        {QStringLiteral("`a"), false},
        {QStringLiteral("`a` b"), false},         {QStringLiteral("[a]; DROP TABLE T; --]"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        app.m_sets.clear();
        app.m_sets.push_back(LomarSet(c.name, {{QStringLiteral("V"), QStringLiteral("姓名"), 0, 0}}));
        // Stays false when the upload throws PlugInError, which is how a refused name is reported.
        // An exception of another type is not caught and fails the test.
        bool uploaded = false;
        try {
            uploaded = app.UploadBindings(id) == 1;
        } catch (const PlugIn::PlugInError &) {
        }
        EXPECT_EQ(uploaded, c.accepted);

        // The same name now goes through the dialog. Both halves are compared with the one
        // expected value, so the test fails as soon as the upload and the dialog disagree.
        auto items = LomarSet(QString(), {{QStringLiteral("V"), QStringLiteral("姓名"), 0, 0}});
        CBindDlg dialog(*items, dbPath, source);
        dialog.m_table->setText(c.name);
        prompter().clear();
        dialog.accept();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted);
        EXPECT_EQ(prompter().messages().size(), c.accepted ? 0 : 1);
    }

    // A source that cannot be reached: plain words and bracketed names only, and the
    // message says why.
    for (const auto &[name, accepted] : {std::pair {QStringLiteral("dbo.[out res]"), true},
                                         std::pair {QStringLiteral("out res"), false}}) {
        auto items = LomarSet(QString(), {{QStringLiteral("V"), QStringLiteral("姓名"), 0, 0}});
        // With no connection the driver's quote character is unknown. "out res" has a space and
        // would need it, so it is refused here although a name with a space passes with a
        // reachable source; "dbo.[out res]" brings its own brackets.
        CBindDlg dialog(*items, dbPath, QStringLiteral("Driver=NoSuchDriver"));
        dialog.m_table->setText(name);
        prompter().clear();
        dialog.accept();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, accepted) << name.toStdString();
        if (!accepted) {
            ASSERT_EQ(prompter().messages().size(), 1);
            EXPECT_TRUE(prompter().messages()[0].contains(QStringLiteral("无法连接远程数据库")))
                << prompter().messages()[0].toStdString();
        }
    }
#endif
}
