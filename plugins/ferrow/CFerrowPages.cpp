/*
 * Builds the settings dialog with its HIS and LIS pages and carries the values between the
 * application, the page members and the controls. The sheet copies the settings into the pages,
 * cloning the binding sets, and writes them back in Apply, so a cancelled dialog changes nothing
 * in the application. Within a page the members are the reference: TakeValues has to run before
 * anything reads them or refills a list, and ShowValues puts them back into the controls
 * afterwards. The pages point at each other, because the HIS page fills its item lists from the
 * LIS and the LIS page needs the HIS page's item codes. The list widget and m_sets are kept row
 * for row, which lets a selected row serve as an index into the sets.
 */
#include "plugins/ferrow/CFerrowPages.h"

#include "platform/CPrompter.h"
#include "platform/DaoException.h"
#include "plugins/CPlugInApp.h"
#include "platform/ProtectedText.h"
#include "plugins/odbc/OdbcConnection.h"
#include "plugins/sitelink/CBindLisDlg.h"
#include "plugins/sitelink/CBindRowDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

namespace Ferrow {

namespace {

QComboBox *NewCombo(const QString &name, QWidget *parent)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->setEditable(true);
    // Typed text must not become a list row of its own, because the codes are remembered by row
    // number and would no longer line up with the names.
    combo->setInsertPolicy(QComboBox::NoInsert);
    return combo;
}

QLineEdit *NewEdit(const QString &name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

} // namespace

// ---- Both pages -----------------------------------------------------------------------

CSetsPage::CSetsPage(const QString &name, const QString &dbName, QWidget *parent)
    : QWidget(parent)
    , m_strDBName(dbName)
{
    setObjectName(name);
    m_editBindings = OpenBindingDialog;
    // A dismissed menu gives 0, which matches neither menu id, so ChooseTestKind takes it as no
    // choice.
    m_runMenu = [](QMenu &menu, const QPoint &at) {
        QAction *chosen = menu.exec(at);
        return chosen ? chosen->data().toInt() : 0;
    };

    auto *layout = new QVBoxLayout(this);
    m_grid = new QGridLayout;
    layout->addLayout(m_grid);
    m_connect = NewEdit(QStringLiteral("connect"), this);
    m_choose = new QPushButton(QStringLiteral("..."), this);
    m_choose->setObjectName(QStringLiteral("choose"));
    m_choose->setFixedWidth(32);
    m_grid->addWidget(new QLabel(QStringLiteral("数据连接"), this), 0, 0);
    auto *connectRow = new QHBoxLayout;
    connectRow->addWidget(m_connect);
    connectRow->addWidget(m_choose);
    // The connect string takes grid row 0. The derived constructors place their own fields from
    // row 1 on.
    m_grid->addLayout(connectRow, 0, 1, 1, 3);

    // Made without a text; each derived page sets its own label on it.
    m_upload = new QCheckBox(this);
    m_upload->setObjectName(QStringLiteral("upload"));

    auto *box = new QGroupBox(QStringLiteral("已建立的绑定"), this);
    auto *boxLayout = new QHBoxLayout(box);
    m_list = new QListWidget(box);
    m_list->setObjectName(QStringLiteral("sets"));
    boxLayout->addWidget(m_list);
    auto *buttons = new QVBoxLayout;
    m_new = new QPushButton(QStringLiteral("新建"), box);
    m_change = new QPushButton(QStringLiteral("更改"), box);
    m_delete = new QPushButton(QStringLiteral("删除"), box);
    for (QPushButton *button : {m_new, m_change, m_delete}) {
        // Push buttons inside a dialog are auto-default, so Enter could press one of them.
        // Clearing that keeps Enter from creating or deleting a set.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    buttons->addStretch();
    boxLayout->addLayout(buttons);
    layout->addWidget(m_upload);
    layout->addWidget(box, 1);

    connect(m_new, &QPushButton::clicked, this, &CSetsPage::OnNew);
    connect(m_change, &QPushButton::clicked, this, &CSetsPage::OnChange);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &CSetsPage::OnChange);
    connect(m_delete, &QPushButton::clicked, this, &CSetsPage::OnDelete);
}

CSetsPage::~CSetsPage() = default;

// For a table named RESULT the line reads "RESULT - 血沉" for a sedimentation set, and "RESULT -
// 血流变" for a set of any other kind.
QString CSetsPage::LineOf(const SiteLink::CBindItems &set) const
{
    return set.m_strTableName
           + (set.m_nTestKind == kSedimentation ? QStringLiteral(" - 血沉") : QStringLiteral(" - 血流变"));
}

// Rebuilds the rows in the order of m_sets. OnChange and OnDelete rely on that order when they use
// the current row as an index.
void CSetsPage::ShowSets()
{
    m_list->clear();
    for (const auto &set : m_sets)
        m_list->addItem(LineOf(*set));
}

void CSetsPage::TakeValues()
{
    const QString shown = m_connect->text();
    // The edit holds the masked form, so comparing with a fresh mask of the stored string shows
    // whether the user changed it. Unchanged text leaves the stored string alone. Changed text is
    // passed on together with the stored string, since it may still carry the mask in place of the
    // password.
    if (shown != MaskConnectString(m_strConnect))
        m_strConnect = Odbc::CConnection::StripOdbcPrefix(KeepMaskedPassword(shown, m_strConnect));
    m_bUpload = m_upload->isChecked() ? 1 : 0;
}

void CSetsPage::ShowValues()
{
    m_showing = true;
    m_connect->setText(MaskConnectString(m_strConnect));
    m_upload->setChecked(m_bUpload != 0);
    m_showing = false;
}

// On false testKind is left as the caller set it.
bool CSetsPage::ChooseTestKind(int &testKind)
{
    QMenu menu(this);
    menu.addAction(QStringLiteral("血流变项目"))->setData(int(ID_HEMORHEOLOGY));
    menu.addAction(QStringLiteral("血沉项目"))->setData(int(ID_SEDIMENTATION));
    const int chosen = m_runMenu(menu, m_new->mapToGlobal(m_new->rect().topRight()));
    if (chosen != ID_HEMORHEOLOGY && chosen != ID_SEDIMENTATION)
        return false;
    testKind = chosen == ID_SEDIMENTATION ? kSedimentation : kHemorheology;
    return true;
}

void CSetsPage::OnNew()
{
    // The binding dialog is given the connect string and item code from the members, so what was
    // just typed has to be taken over first.
    TakeValues();
    int testKind = kHemorheology;
    if (!ChooseTestKind(testKind))
        return;
    SiteLink::CBindItems set;
    set.m_nTestKind = testKind;
    if (!m_editBindings(this, Target(), m_strDBName, LisConnect(), ItemCode(testKind), set))
        return;
    auto added = set.Clone();
    added->m_nType = 1;
    // The row and the set are appended together, and only after the dialog was accepted, so both
    // lists stay the same length.
    m_list->addItem(LineOf(*added));
    m_sets.push_back(std::move(added));
}

void CSetsPage::OnChange()
{
    const int row = m_list->currentRow();
    // Covers the case of no selection, where the current row is -1.
    if (row < 0 || row >= int(m_sets.size()))
        return;
    TakeValues();
    // This reference points into m_sets and is good only until the set is erased or replaced
    // below.
    const SiteLink::CBindItems &old = *m_sets[size_t(row)];
    // The dialog edits a clone, so cancelling leaves the listed set as it was.
    auto working = old.Clone();
    if (!m_editBindings(this, Target(), m_strDBName, LisConnect(), ItemCode(old.m_nTestKind), *working))
        return;
    // A set left without bindings is removed.
    if (working->m_items.empty()) {
        m_sets.erase(m_sets.begin() + row);
        // takeItem hands the item over to the caller, which is why it is deleted here.
        delete m_list->takeItem(row);
        return;
    }
    m_sets[size_t(row)] = working->Clone();
    m_list->item(row)->setText(LineOf(*m_sets[size_t(row)]));
    m_list->setCurrentRow(row);
}

void CSetsPage::OnDelete()
{
    const int row = m_list->currentRow();
    if (row < 0 || row >= int(m_sets.size()))
        return;
    m_sets.erase(m_sets.begin() + row);
    delete m_list->takeItem(row);
}

void CSetsPage::Choose(const std::function<void(Odbc::CConnection &)> &fill)
{
    // ShowValues at the end overwrites the controls from the members. Without this, text typed
    // before pressing "..." would be lost.
    TakeValues();
    try {
        Odbc::CConnection connection;
        if (!connection.OpenChosen(this))
            return;
        // Stored before the lists are filled because the HIS page's fill opens its own connection
        // from m_strConnect. If filling then fails, the newly chosen string stays.
        m_strConnect = Odbc::CConnection::StripOdbcPrefix(connection.ConnectString());
        fill(connection);
        connection.Close();
    } catch (const DaoException &e) {
        PlugIn::ShowDatabaseError(e);
    }
    ShowValues();
}

// Replaces a choice's names and codes with the rows of a query, adding to both in step so that row
// i of one belongs to row i of the other. The code edit is not touched. An exception part way
// leaves the combo's text cleared; callers therefore take the values beforehand and show them
// again after an error.
void CSetsPage::Fill(Choice &choice, Odbc::CConnection &connection, const QString &sql,
                     const QString &nameColumn, const QString &codeColumn)
{
    // Clearing and adding rows changes the combo's text. With its signals on, OnChoice would
    // answer each change by overwriting the code edit.
    const QSignalBlocker blocker(choice.names);
    const QString text = choice.names->currentText();
    choice.names->clear();
    choice.codes.clear();
    Odbc::CStatement select(connection, sql);
    select.Execute();
    while (select.Fetch()) {
        choice.names->addItem(select.Text(nameColumn));
        choice.codes.append(select.Text(codeColumn));
    }
    // An empty combo selects the first row added to it, so the selection is dropped and the user's
    // text put back.
    choice.names->setCurrentIndex(-1);
    choice.names->setEditText(text);
}

// Finds the code that belongs to the text in the combo. The current row counts only if its name
// equals the text, as it may be left over from before the typing. Otherwise the first name
// starting with the text is used, with case respected. With "Alpha" (code 01) and "Beta" (code
// 02), typing "Be" puts 02 into the code edit, and "Bx" fits no row and clears it.
void CSetsPage::OnChoice(Choice &choice)
{
    if (m_showing)
        return;
    int row = choice.names->currentIndex();
    const QString text = choice.names->currentText();
    if (row < 0 || choice.names->itemText(row) != text) {
        row = -1;
        for (int i = 0; i < choice.names->count(); ++i) {
            if (choice.names->itemText(i).startsWith(text)) {
                row = i;
                break;
            }
        }
    }
    choice.code->setText(row >= 0 && row < choice.codes.size() ? choice.codes[row] : QString());
}

void CSetsPage::TakeChoice(const Choice &choice, QString &name, QString &code)
{
    name = choice.names->currentText();
    code = choice.code->text();
}

void CSetsPage::ShowChoice(Choice &choice, const QString &name, const QString &code)
{
    choice.names->setEditText(name);
    choice.code->setText(code);
}

// Does nothing without a connect string. After a database error the values are still shown, which
// restores a combo that Fill had already cleared.
void CSetsPage::FillFromSource(const std::function<void(Odbc::CConnection &)> &fill)
{
    if (m_strConnect.isEmpty())
        return;
    try {
        Odbc::CConnection connection;
        connection.Open(m_strConnect);
        fill(connection);
    } catch (const DaoException &e) {
        PlugIn::ShowDatabaseError(e);
    }
    ShowValues();
}

void CSetsPage::Connect(Choice &choice)
{
    // The lambda keeps a reference to the choice, so it must live as long as the page. The callers
    // pass members; a local Choice would be left dangling.
    connect(choice.names, &QComboBox::currentTextChanged, this, [this, &choice] { OnChoice(choice); });
}

// ---- HIS page -------------------------------------------------------------------------

CHisProp::CHisProp(const QString &dbName, QWidget *parent)
    : CSetsPage(QStringLiteral("CHisProp"), dbName, parent)
{
    m_upload->setText(QStringLiteral("上传到HIS"));
    m_dept = {NewCombo(QStringLiteral("deptName"), this), NewEdit(QStringLiteral("deptCode"), this), {}};
    m_hemo = {NewCombo(QStringLiteral("hemoName"), this), NewEdit(QStringLiteral("hemoCode"), this), {}};
    m_sed = {NewCombo(QStringLiteral("sedName"), this), NewEdit(QStringLiteral("sedCode"), this), {}};
    // The table holds pointers to the members, so Connect is given the member itself and not a
    // copy that ends with the constructor.
    const struct { Choice *choice; const char *name; const char *code; } rows[] = {
        {&m_dept, "执行科室名称", "执行科室代码"},
        {&m_hemo, "血流变项目名称", "血流变项目代码"},
        {&m_sed, "血沉项目名称", "血沉项目代码"},
    };
    // Starts below the connect string in row 0, so the three choices fill rows 1 to 3.
    int line = 1;
    for (const auto &r : rows) {
        m_grid->addWidget(new QLabel(QString::fromUtf8(r.name), this), line, 0);
        m_grid->addWidget(r.choice->names, line, 1);
        m_grid->addWidget(new QLabel(QString::fromUtf8(r.code), this), line, 2);
        m_grid->addWidget(r.choice->code, line, 3);
        Connect(*r.choice);
        ++line;
    }
    m_grid->setColumnStretch(1, 2);
    m_grid->setColumnStretch(3, 1);
    connect(m_choose, &QPushButton::clicked, this, &CHisProp::OnChoose);
}

// Reads the members and not the edits, so it is up to date only after TakeValues, which OnNew and
// OnChange call first.
QString CHisProp::ItemCode(int testKind) const
{
    return testKind == kSedimentation ? m_strSedItemCode : m_strHemoItemCode;
}

// Gives what the LIS page last took over from its edit. Without a LIS page the string is empty,
// and FillLists then does nothing.
QString CHisProp::LisConnect() const
{
    return m_pLisPage ? m_pLisPage->m_strConnect : QString();
}

void CHisProp::TakeValues()
{
    CSetsPage::TakeValues();
    TakeChoice(m_dept, m_strDeptName, m_strDeptCode);
    TakeChoice(m_hemo, m_strHemoItemName, m_strHemoItemCode);
    TakeChoice(m_sed, m_strSedItemName, m_strSedItemCode);
}

void CHisProp::ShowValues()
{
    CSetsPage::ShowValues();
    // The base version has just cleared the flag, so it is set again. It keeps OnChoice from
    // looking up a code while the stored name and code are being put in.
    m_showing = true;
    ShowChoice(m_dept, m_strDeptName, m_strDeptCode);
    ShowChoice(m_hemo, m_strHemoItemName, m_strHemoItemCode);
    ShowChoice(m_sed, m_strSedItemName, m_strSedItemCode);
    m_showing = false;
}

// Fills both item lists from the LIS first, then the departments from the HIS. Without a LIS
// connect string neither part runs, and an error in the LIS part skips the departments too.
void CHisProp::FillLists()
{
    const QString lisConnect = LisConnect();
    if (lisConnect.isEmpty())
        return;
    bool filled = false;
    try {
        Odbc::CConnection lis;
        lis.Open(lisConnect);
        const QString combine = QStringLiteral("SELECT COM_NAME, COM_CODE FROM COMBINE");
        Fill(m_hemo, lis, combine, QStringLiteral("COM_NAME"), QStringLiteral("COM_CODE"));
        Fill(m_sed, lis, combine, QStringLiteral("COM_NAME"), QStringLiteral("COM_CODE"));
        lis.Close();
        // The item lists are filled by now and Fill has kept their texts, so this exit needs no
        // ShowValues.
        if (m_strConnect.isEmpty())
            return;
        Odbc::CConnection his;
        his.Open(m_strConnect);
        Fill(m_dept, his, QStringLiteral("SELECT DEPT_CODE, DEPT_NAME FROM DEPT_DICT"),
             QStringLiteral("DEPT_NAME"), QStringLiteral("DEPT_CODE"));
        filled = true;
    } catch (const DaoException &e) {
        PlugIn::ShowDatabaseError(e);
        // Set after an error as well, because the failed Fill may have emptied a combo whose text
        // ShowValues then restores.
        filled = true;
    }
    if (filled)
        ShowValues();
}

void CHisProp::OnChoose()
{
    // The open connection is not used: FillLists opens its own to both databases, the HIS one with
    // the string Choose has just stored.
    Choose([this](Odbc::CConnection &) { FillLists(); });
}

void CHisProp::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, such as restoring a minimized window. Only
    // a show from the program itself, such as switching to this tab, refills the lists.
    if (!event->spontaneous()) {
        // FillLists ends in ShowValues, which would otherwise put old members over text typed
        // since the last showing.
        TakeValues();
        FillLists();
    }
}

// ---- LIS page -------------------------------------------------------------------------

CLisProp::CLisProp(const QString &dbName, QWidget *parent)
    : CSetsPage(QStringLiteral("CLisProp"), dbName, parent)
{
    m_upload->setText(QStringLiteral("上传到LIS"));
    m_instrument = {NewCombo(QStringLiteral("instrumentName"), this), NewEdit(QStringLiteral("instrumentCode"), this), {}};
    m_grid->addWidget(new QLabel(QStringLiteral("仪器名称"), this), 1, 0);
    m_grid->addWidget(m_instrument.names, 1, 1);
    m_grid->addWidget(new QLabel(QStringLiteral("仪器代码"), this), 1, 2);
    m_grid->addWidget(m_instrument.code, 1, 3);
    m_grid->setColumnStretch(1, 2);
    m_grid->setColumnStretch(3, 1);
    Connect(m_instrument);
    connect(m_choose, &QPushButton::clicked, this, &CLisProp::OnChoose);
}

QString CLisProp::ItemCode(int testKind) const
{
    if (!m_pHisPage)
        return QString();
    // The item codes are edited on the other page. Taking its values first means a code just typed
    // there is used without leaving the dialog.
    m_pHisPage->TakeValues();
    return testKind == kSedimentation ? m_pHisPage->m_strSedItemCode : m_pHisPage->m_strHemoItemCode;
}

void CLisProp::TakeValues()
{
    CSetsPage::TakeValues();
    TakeChoice(m_instrument, m_strInstrumentName, m_strInstrumentCode);
}

void CLisProp::ShowValues()
{
    CSetsPage::ShowValues();
    // Set again because the base version ends by clearing it.
    m_showing = true;
    ShowChoice(m_instrument, m_strInstrumentName, m_strInstrumentCode);
    m_showing = false;
}

void CLisProp::FillInstruments(Odbc::CConnection &connection)
{
    Fill(m_instrument, connection, QStringLiteral("SELECT * FROM INSTRMT"), QStringLiteral("ITR_NAME"),
         QStringLiteral("ITR_MID"));
}

void CLisProp::FillInstruments()
{
    FillFromSource([this](Odbc::CConnection &lis) { FillInstruments(lis); });
}

void CLisProp::OnChoose()
{
    // Unlike the HIS page, this one reads its list over the connection the user has just opened.
    Choose([this](Odbc::CConnection &connection) { FillInstruments(connection); });
}

void CLisProp::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_filled && !event->spontaneous()) {
        // Set before the attempt, so a failed fill is not repeated, with its error message, at
        // each return to the tab. After that "..." is the way to fill the list again.
        m_filled = true;
        TakeValues();
        FillInstruments();
    }
}

// ---- The sheet ------------------------------------------------------------------------

CSiteLinkSheet::CSiteLinkSheet(const QString &name, QWidget *parent)
    : QDialog(parent)
    , m_tabs(new QTabWidget(this))
{
    setWindowTitle(QStringLiteral("配置"));
    setObjectName(name);
}

// The HIS page's own fields must be in place before this call, because ShowValues below already
// displays them. The rest is copied here, the binding sets as clones, so editing them leaves the
// application's sets alone.
void CSiteLinkSheet::Load(CSetsPage *his, CLisProp *lis, const SiteLink::CSiteLinkApp &app)
{
    m_hisPage = his;
    m_lisPage = lis;
    m_tabs->addTab(his, QStringLiteral("HIS"));
    m_tabs->addTab(lis, QStringLiteral("LIS"));
    his->m_strConnect = app.m_strHisConnect;
    his->m_bUpload = app.m_bUploadHis;
    for (const auto &set : app.m_hisSets)
        his->m_sets.push_back(set->Clone());
    lis->m_strConnect = app.m_strLisConnect;
    lis->m_strInstrumentName = app.m_strInstrumentName;
    lis->m_strInstrumentCode = app.m_strInstrumentCode;
    lis->m_bUpload = app.m_bUploadLis;
    for (const auto &set : app.m_lisSets)
        lis->m_sets.push_back(set->Clone());
    // The cast gives both entries one pointer type, which the braced list needs for the loop's
    // type to be deduced.
    for (CSetsPage *page : {his, static_cast<CSetsPage *>(lis)}) {
        page->ShowValues();
        page->ShowSets();
    }

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(buttons);
    resize(560, 480);
}

// Moves the binding sets out of the pages, which are left without them. It is therefore meant as
// the last step of an accepted dialog, not as a save in between.
void CSiteLinkSheet::Store(SiteLink::CSiteLinkApp &app)
{
    m_hisPage->TakeValues();
    m_lisPage->TakeValues();
    app.m_strHisConnect = Odbc::CConnection::StripOdbcPrefix(m_hisPage->m_strConnect);
    app.m_bUploadHis = m_hisPage->m_bUpload;
    app.m_hisSets = std::move(m_hisPage->m_sets);
    app.m_strLisConnect = Odbc::CConnection::StripOdbcPrefix(m_lisPage->m_strConnect);
    app.m_strInstrumentName = m_lisPage->m_strInstrumentName;
    app.m_strInstrumentCode = m_lisPage->m_strInstrumentCode;
    app.m_bUploadLis = m_lisPage->m_bUpload;
    app.m_lisSets = std::move(m_lisPage->m_sets);
}

CFerrowSheet::CFerrowSheet(const CFerrowApp &app, QWidget *parent)
    : CSiteLinkSheet(QStringLiteral("CFerrowSheet"), parent)
{
    m_his = new CHisProp(app.GetDBName(), m_tabs);
    m_lis = new CLisProp(app.GetDBName(), m_tabs);
    // Linked before the pages are first shown, since the HIS page needs the LIS connect string to
    // fill its lists and the LIS page needs the item codes for its bindings.
    m_his->m_pLisPage = m_lis;
    m_lis->m_pHisPage = m_his;
    m_his->m_strHemoItemName = app.m_strHemoItemName;
    m_his->m_strHemoItemCode = app.m_strHemoItemCode;
    m_his->m_strSedItemName = app.m_strSedItemName;
    m_his->m_strSedItemCode = app.m_strSedItemCode;
    m_his->m_strDeptName = app.m_strDeptName;
    m_his->m_strDeptCode = app.m_strDeptCode;
    Load(m_his, m_lis, app);
}

void CFerrowSheet::Apply(CFerrowApp &app)
{
    // Has to come first: it makes the pages take over their controls' values, and the copies below
    // read those members.
    Store(app);
    app.m_strHemoItemName = m_his->m_strHemoItemName;
    app.m_strHemoItemCode = m_his->m_strHemoItemCode;
    app.m_strSedItemName = m_his->m_strSedItemName;
    app.m_strSedItemCode = m_his->m_strSedItemCode;
    app.m_strDeptName = m_his->m_strDeptName;
    app.m_strDeptCode = m_his->m_strDeptCode;
}

void CFerrowApp::DoConfig(HWND parent)
{
    RunSheet<CFerrowSheet>(*this, WidgetOf(parent));
}

// The dialog is built on a clone, and set itself is handed only to ExecInto. Any target other than
// His opens the LIS dialog. The dialog is released on return although it has a parent, so repeated
// openings do not pile up under the page.
bool OpenBindingDialog(QWidget *parent, BindTarget target, const QString &dbName, const QString &lisConnect,
                       const QString &itemCode, SiteLink::CBindItems &set)
{
    std::unique_ptr<SiteLink::CBindDlg> dialog;
    if (target == BindTarget::His)
        dialog = std::make_unique<SiteLink::CBindRowDlg>(set.Clone(), lisConnect, itemCode, dbName, parent);
    else
        dialog = std::make_unique<SiteLink::CBindLisDlg>(set.Clone(), lisConnect, itemCode, dbName, parent);
    return dialog->ExecInto(set);
}

} // namespace Ferrow
