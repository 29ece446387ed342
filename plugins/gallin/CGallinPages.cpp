/*
 * Builds the configuration sheet from a HIS page and a LIS page and carries the settings in and
 * out. The sheet's constructor copies the application's values into the pages, and Apply brings
 * them back. In between, the HIS page refills its two lists from the database, and the LIS page
 * asks it for the current order item. Both pages open their binding dialogs through the same
 * function.
 */
#include "plugins/gallin/CGallinPages.h"

#include "plugins/gallin/CBindRowDlg.h"
#include "plugins/odbc/OdbcConnection.h"
#include "plugins/sitelink/CBindLisDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

namespace Gallin {

bool OpenBindingDialog(QWidget *parent, Ferrow::BindTarget target, const QString &dbName,
                       const QString &connect, const QString &itemCode, SiteLink::CBindItems &set)
{
    // The dialog works on a copy; the caller's set can change only through ExecInto.
    auto working = set.Clone();
    if (target == Ferrow::BindTarget::His)
        return CBindRowDlg(std::move(working), connect, itemCode, dbName, parent).ExecInto(set);
    return SiteLink::CBindLisDlg(std::move(working), connect, itemCode, dbName, parent).ExecInto(set);
}

// ---- HIS page -------------------------------------------------------------------------

CHisProp::CHisProp(const QString &dbName, QWidget *parent)
    : CSetsPage(QStringLiteral("CHisProp"), dbName, parent)
{
    // Set after the base constructor has run, so this opener is the one that stays.
    m_editBindings = OpenBindingDialog;
    m_upload->setText(QStringLiteral("上传到HIS"));
    const auto newChoice = [this](const QString &name, const QString &code) {
        auto *combo = new QComboBox(this);
        combo->setObjectName(name);
        combo->setEditable(true);
        // Text typed by hand is accepted as a value but not added to the list.
        combo->setInsertPolicy(QComboBox::NoInsert);
        auto *edit = new QLineEdit(this);
        edit->setObjectName(code);
        return Choice{combo, edit, {}};
    };
    // Both choices must exist before the loop, which places their widgets in the grid and connects
    // them.
    m_dept = newChoice(QStringLiteral("deptName"), QStringLiteral("deptCode"));
    m_item = newChoice(QStringLiteral("itemName"), QStringLiteral("itemCode"));
    const struct { Choice *choice; const char *name; const char *code; } rows[] = {
        {&m_dept, "执行科室名称", "执行科室代码"},
        {&m_item, "检验项目名称", "检验项目代码"},
    };
    // The two choices take grid rows 1 and 2; row 0 is not touched here.
    int line = 1;
    for (const auto &r : rows) {
        m_grid->addWidget(new QLabel(QString::fromUtf8(r.name), this), line, 0);
        m_grid->addWidget(r.choice->names, line, 1);
        m_grid->addWidget(new QLabel(QString::fromUtf8(r.code), this), line, 2);
        m_grid->addWidget(r.choice->code, line, 3);
        Connect(*r.choice);
        ++line;
    }
    // The name column gets twice the spare width of the code column.
    m_grid->setColumnStretch(1, 2);
    m_grid->setColumnStretch(3, 1);
    connect(m_choose, &QPushButton::clicked, this, &CHisProp::OnChoose);
}

bool CHisProp::ChooseTestKind(int &testKind)
{
    // There is one kind only, so nothing is asked and the answer is always to go on.
    testKind = Ferrow::kHemorheology;
    return true;
}

void CHisProp::TakeValues()
{
    CSetsPage::TakeValues();
    TakeChoice(m_dept, m_strDeptName, m_strDeptCode);
    TakeChoice(m_item, m_strItemName, m_strItemCode);
}

void CHisProp::ShowValues()
{
    CSetsPage::ShowValues();
    // The flag is up just while the two choices are filled, which marks these changes as coming
    // from the stored values.
    m_showing = true;
    ShowChoice(m_dept, m_strDeptName, m_strDeptCode);
    ShowChoice(m_item, m_strItemName, m_strItemCode);
    m_showing = false;
}

// Expects an open connection. The public FillLists and OnChoose both pass it on as the filler, so
// the lists are the same whichever way the connection was obtained.
void CHisProp::FillLists(Odbc::CConnection &his)
{
    Fill(m_item, his, QStringLiteral("SELECT ITEM_NAME, ITEM_CODE FROM LAB_ITEM_DICT"), QStringLiteral("ITEM_NAME"),
         QStringLiteral("ITEM_CODE"));
    Fill(m_dept, his, QStringLiteral("SELECT DEPT_CODE, DEPT_NAME FROM DEPT_DICT"), QStringLiteral("DEPT_NAME"),
         QStringLiteral("DEPT_CODE"));
}

void CHisProp::FillLists()
{
    FillFromSource([this](Odbc::CConnection &his) { FillLists(his); });
}

void CHisProp::OnChoose()
{
    Choose([this](Odbc::CConnection &his) { FillLists(his); });
}

void CHisProp::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored, and must not start a database query. The fields are taken into the members before
    // the lists are refilled.
    if (!event->spontaneous()) {
        TakeValues();
        FillLists();
    }
}

// ---- LIS page -------------------------------------------------------------------------

CLisProp::CLisProp(const QString &dbName, QWidget *parent)
    : Ferrow::CLisProp(dbName, parent)
{
    m_editBindings = OpenBindingDialog;
}

QString CLisProp::ItemCode(int) const
{
    if (!m_pGallinHisPage)
        return QString();
    // Taken from the fields at the moment of the call, so a code just typed on the HIS page counts
    // before the sheet is applied. Without a HIS page the code is empty.
    m_pGallinHisPage->TakeValues();
    return m_pGallinHisPage->m_strItemCode;
}

bool CLisProp::ChooseTestKind(int &testKind)
{
    testKind = Ferrow::kHemorheology;
    return true;
}

// ---- The sheet ------------------------------------------------------------------------

CGallinSheet::CGallinSheet(const CGallinApp &app, QWidget *parent)
    : CSiteLinkSheet(QStringLiteral("CGallinSheet"), parent)
{
    m_his = new CHisProp(app.GetDBName(), m_tabs);
    m_lis = new CLisProp(app.GetDBName(), m_tabs);
    m_lis->m_pGallinHisPage = m_his;
    // These four texts belong to Gallin alone and are set before Load, so the page is complete by
    // the time Load works on it.
    m_his->m_strItemName = app.m_strItemName;
    m_his->m_strItemCode = app.m_strItemCode;
    m_his->m_strDeptName = app.m_strDeptName;
    m_his->m_strDeptCode = app.m_strDeptCode;
    Load(m_his, m_lis, app);
}

void CGallinSheet::Apply(CGallinApp &app)
{
    // Store handles the shared settings; the four fields after it mirror those set in the
    // constructor. A new field of this page has to be added in both places.
    Store(app);
    app.m_strItemName = m_his->m_strItemName;
    app.m_strItemCode = m_his->m_strItemCode;
    app.m_strDeptName = m_his->m_strDeptName;
    app.m_strDeptCode = m_his->m_strDeptCode;
}

void CGallinApp::DoConfig(HWND parent)
{
    Ferrow::RunSheet<CGallinSheet>(*this, WidgetOf(parent));
}

} // namespace Gallin
