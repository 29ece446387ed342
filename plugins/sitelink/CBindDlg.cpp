/*
 * Lets the operator bind local result fields to the item names and codes of a remote database. The
 * dialog edits its own CBindItems: list row i always stands for m_items[i], and every handler that
 * adds, changes or deletes keeps the two in step. When first shown it fills the local fields from
 * the workstation's database and, if wanted, the report items over ODBC; choosing an item then
 * fills in its code. The caller's set changes only in ExecInto, after the dialog was accepted.
 */
#include "plugins/sitelink/CBindDlg.h"

#include "platform/CPrompter.h"
#include "platform/DaoException.h"
#include "plugins/CPlugInApp.h"
#include "plugins/PlugInRecords.h"
#include "plugins/odbc/OdbcConnection.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace SiteLink {

namespace {

// The one item that FillLocalFields replaces by the numbered names of ViscosityFieldNames.
const QString kWholeBlood = QStringLiteral("全血粘度");
constexpr int kViscosityRows = 10;
// COMBINE holds the members of a group in the columns COM_IT1 to COM_IT30.
constexpr int kComCodeColumns = 30;

QString IdName(int id)
{
    return QString::number(id);
}

// The dialog's size in dialog units, as the workstation's other dialogs have it.
QSize DialogUnits(const QWidget &widget, int width, int height)
{
    const QFontMetrics metrics = widget.fontMetrics();
    // The rounded average letter width. If the 52 letters take 364 pixels, (364 / 26 + 1) / 2
    // gives 7, and a width of 319 units becomes 319 * 7 / 4 = 558 pixels.
    const int baseX = (metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 26 + 1) / 2;
    return QSize(width * baseX / 4, height * metrics.height() / 8);
}

} // namespace

// Twenty names: 全血粘度1 to 全血粘度10, then 全血切变率1 to 全血切变率10.
QStringList ViscosityFieldNames()
{
    QStringList names;
    for (int i = 1; i <= kViscosityRows; ++i)
        names << kWholeBlood + QString::number(i);
    for (int i = 1; i <= kViscosityRows; ++i)
        names << QStringLiteral("全血切变率%1").arg(i);
    return names;
}

CBindDlg::CBindDlg(Flavour flavour, std::unique_ptr<CBindItems> set, const QString &connectString,
                   const QString &itemGroupCode, const QString &dbPath, QWidget *parent)
    : QDialog(parent),
      m_flavour(flavour),
      m_strConnect(connectString),
      m_strItemGroup(itemGroupCode),
      m_set(set ? std::move(set) : std::make_unique<CBindItems>()),
      m_strDBName(dbPath),
      m_table(new QLineEdit(this)),
      m_localField(new QComboBox(this)),
      m_itemName(new QComboBox(this)),
      m_itemCode(new QLineEdit(this)),
      m_add(new QPushButton(QStringLiteral("增加"), this)),
      m_list(new QTreeWidget(this))
{
    // The print order and instrument fields are created for His only, so code that touches them
    // must check the flavour first.
    const bool his = flavour == Flavour::His;
    setWindowTitle(QStringLiteral("绑定"));
    m_table->setObjectName(IdName(kTableName));
    m_localField->setObjectName(IdName(kLocalField));
    m_localField->setEditable(true);
    m_localField->setInsertPolicy(QComboBox::NoInsert);
    m_itemName->setObjectName(IdName(kItemName));
    m_itemName->setEditable(true);
    // Typed text must not become an entry: it would carry no index into m_codes, and the missing
    // data would read as 0, the code of the first item.
    m_itemName->setInsertPolicy(QComboBox::NoInsert);
    m_itemCode->setObjectName(IdName(kItemCode));

    auto *form = new QGridLayout;
    int row = 0;
    // The row counter is captured by reference, so a field left out for one flavour leaves no gap
    // in the grid.
    const auto addField = [&](const QString &label, QWidget *field) {
        form->addWidget(new QLabel(label, this), row, 0);
        form->addWidget(field, row++, 1);
    };
    addField(QStringLiteral("远程数据库表名"), m_table);
    if (!his) {
        // Offered as the LIS dialog has always offered it; nothing fills it or reads it.
        m_itemGroup = new QComboBox(this);
        m_itemGroup->setObjectName(IdName(kItemGroup));
        addField(QStringLiteral("项目组别"), m_itemGroup);
    }
    addField(QStringLiteral("本地字段"), m_localField);
    addField(QStringLiteral("检验报告项目名称"), m_itemName);
    if (his) {
        m_printOrder = new QLineEdit(this);
        m_printOrder->setObjectName(IdName(kPrintOrder));
        addField(QStringLiteral("打印序号"), m_printOrder);
    }
    addField(QStringLiteral("检验报告项目代码"), m_itemCode);
    if (his) {
        m_instrument = new QLineEdit(this);
        m_instrument->setObjectName(IdName(kInstrument));
        addField(QStringLiteral("仪器编号"), m_instrument);
    }

    // "增加" is the default button, so that Enter adds a binding.
    m_add->setObjectName(IdName(1));
    m_add->setDefault(true);
    auto *change = new QPushButton(QStringLiteral("更改"), this);
    change->setObjectName(IdName(kChange));
    auto *remove = new QPushButton(QStringLiteral("删除"), this);
    remove->setObjectName(IdName(kDelete));
    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(IdName(3));
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(IdName(2));
    // Buttons in a dialog are auto-default unless told otherwise, and a focused one would take
    // Enter away from 增加.
    for (QPushButton *button : {change, remove, ok, cancel})
        button->setAutoDefault(false);
    auto *buttons = new QVBoxLayout;
    for (QPushButton *button : {m_add, change, remove})
        buttons->addWidget(button);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    // The order must match the column numbers in SetRowTexts.
    QStringList columns{QStringLiteral("本地字段"), QStringLiteral("项目名称"), QStringLiteral("项目代码")};
    if (his)
        columns << QStringLiteral("打印序号") << QStringLiteral("仪器编号");
    m_list->setObjectName(IdName(kBindings));
    m_list->setHeaderLabels(columns);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setAllColumnsShowFocus(true);

    auto *top = new QHBoxLayout;
    top->addLayout(form, 1);
    top->addLayout(buttons);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(new QLabel(QStringLiteral("已有绑定"), this));
    layout->addWidget(m_list, 1);
    resize(DialogUnits(*this, 319, 321));

    connect(m_add, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(change, &QPushButton::clicked, this, [this] { OnChange(); });
    connect(remove, &QPushButton::clicked, this, [this] { OnDelete(); });
    // When OnOK refuses, the dialog stays open with everything entered.
    connect(ok, &QPushButton::clicked, this, [this] {
        if (OnOK())
            accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // This signal and textEdited come from the operator's actions only. ShowRow can therefore fill
    // the name field without starting a lookup that would replace the stored code.
    connect(m_itemName, &QComboBox::activated, this, [this](int index) { OnSelectReportItem(index); });
    connect(m_itemName->lineEdit(), &QLineEdit::textEdited, this, [this] { OnSelectReportItem(-1); });
    connect(m_list, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *current) { ShowRow(current); });
}

CBindDlg::~CBindDlg() = default;

// Only the bindings, the table name and the test kind are handed over; other members of the
// caller's set stay as they are. The items are moved out of a clone, so the dialog keeps its own.
// On cancel nothing is touched.
bool CBindDlg::ExecInto(CBindItems &set)
{
    if (exec() != QDialog::Accepted)
        return false;
    auto result = m_set->Clone();
    set.m_items = std::move(result->m_items);
    set.m_strTableName = result->m_strTableName;
    set.m_nTestKind = result->m_nTestKind;
    return true;
}

void CBindDlg::showEvent(QShowEvent *event)
{
    OnInitDialog();
    QDialog::showEvent(event);
}

// Each show event leads here, but the filling must happen once or the rows would be added twice.
// The flag is set before the work, because the chooser and error boxes opened below run event
// loops of their own.
void CBindDlg::OnInitDialog()
{
    if (m_bInitialised)
        return;
    m_bInitialised = true;
    // A stored table name wins; only an empty one is replaced by the flavour's default.
    m_table->setText(!m_set->m_strTableName.isEmpty() ? m_set->m_strTableName
                     : m_flavour == Flavour::His    ? QStringLiteral("LAB_TEST_MASTER")
                                                    : QStringLiteral("RESULTO"));
    FillLocalFields();
    for (const auto &item : m_set->m_items)
        AddRow(*item);
    FitColumns();
    // Comes last since it may ask for a data source or report an error; by then the bindings are
    // already listed.
    if (WantsReportItems())
        FillReportItems();
}

// The recordset is declared after the database it reads, so it is destroyed first.
void CBindDlg::FillLocalFields()
{
    try {
        Database db;
        db.Open(m_strDBName, Database::Mode::ReadWrite);
        PlugIn::CItemSet items(&db);
        items.Open();
        for (; !items.IsEOF(); items.MoveNext()) {
            if (items.m_Name == kWholeBlood)
                m_localField->addItems(ViscosityFieldNames());
            else
                m_localField->addItem(items.m_Name);
        }
    } catch (const DaoException &) {
        // The list ends where it stands; bindings can still be typed in.
    }
}

// Names and codes are emptied together, as each entry holds an index into m_codes. After an error
// the entries read so far remain usable.
void CBindDlg::FillReportItems()
{
    m_itemName->clear();
    m_codes.clear();
    try {
        if (Odbc::CConnection *connection = Connection())
            ReadReportItems(*connection);
    } catch (const DaoException &e) {
        PlugIn::ShowDatabaseError(e);
    }
}

// Opens the connection on first need and keeps it for later lookups. Null means that the operator
// cancelled the chooser, which is remembered so that the question is not repeated. A failed open
// raises before m_connection is set, so the next lookup tries again.
Odbc::CConnection *CBindDlg::Connection()
{
    if (m_connection && m_connection->IsOpen())
        return m_connection.get();
    if (m_bChooserCancelled)
        return nullptr;
    auto connection = std::make_unique<Odbc::CConnection>();
    if (m_strConnect.isEmpty()) {
        if (!connection->OpenChosen(this)) {
            m_bChooserCancelled = true;
            return nullptr;
        }
    } else {
        connection->Open(m_strConnect);
    }
    m_connection = std::move(connection);
    return m_connection.get();
}

// Finds the row of the item group in COMBINE, then looks up each member in ITEM with one statement
// prepared once. An unknown group leaves the list empty; NULL members and those without an ITEM
// row are skipped.
void CBindDlg::ReadReportItems(Odbc::CConnection &connection)
{
    Odbc::CStatement group(connection, QStringLiteral("SELECT * FROM COMBINE WHERE COM_CODE = ?"));
    group.Execute({m_strItemGroup});
    if (!group.Fetch())
        return;
    QVariantList members;
    for (int i = 1; i <= kComCodeColumns; ++i)
        members << group.Value(QStringLiteral("COM_IT%1").arg(i));
    Odbc::CStatement item(connection, QStringLiteral("SELECT ITM_NAME, ITM_RPT_CODE FROM ITEM WHERE ITM_ECD = ?"));
    for (const QVariant &member : members) {
        if (member.isNull())
            continue;
        item.Execute({member.toString()});
        if (item.Fetch())
            AddReportItem(item.Text(QStringLiteral("ITM_NAME")), item.Text(QStringLiteral("ITM_RPT_CODE")));
    }
}

// Empty both when no item has the code and when its order is NULL; the caller then leaves the
// field alone.
QString CBindDlg::ReadPrintOrder(Odbc::CConnection &connection, const QString &code)
{
    Odbc::CStatement order(connection, QStringLiteral("SELECT ITM_ORDER FROM ITEM WHERE ITM_RPT_CODE = ?"));
    order.Execute({code});
    return order.Fetch() ? order.Text(QStringLiteral("ITM_ORDER")) : QString();
}

// The index is taken before the code is appended, so it points at the code added next.
void CBindDlg::AddReportItem(const QString &name, const QString &code)
{
    m_itemName->addItem(name, int(m_codes.size()));
    m_codes << code;
}

// A row of -1 means typed text, which selects the first entry beginning with it, case included.
// With "ALT" and "AST" listed, "A" finds ALT, "AS" finds AST, and "as" finds nothing.
void CBindDlg::OnSelectReportItem(int row)
{
    if (row < 0) {
        const QString typed = m_itemName->currentText();
        for (int i = 0; i < m_itemName->count() && row < 0 && !typed.isEmpty(); ++i)
            if (m_itemName->itemText(i).startsWith(typed))
                row = i;
    }
    const int index = row >= 0 ? m_itemName->itemData(row).toInt() : -1;
    const QString code = index >= 0 && index < m_codes.size() ? m_codes[index] : QString();
    // Without a match this empties the code field, so a code never stays beside a name it was not
    // found for.
    m_itemCode->setText(code);
    // The print order is looked up only for His with a configured connect string, not over a
    // source picked in the chooser.
    if (m_flavour != Flavour::His || m_strConnect.isEmpty() || code.isEmpty())
        return;
    try {
        if (Odbc::CConnection *connection = Connection()) {
            const QString order = ReadPrintOrder(*connection, code);
            if (!order.isEmpty())
                m_printOrder->setText(order);
        }
    } catch (const DaoException &e) {
        PlugIn::ShowDatabaseError(e);
    }
}

// ApplyLocalField takes no argument, so the new field name has to be in the item before it is
// called.
void CBindDlg::TakeValues(CBindItem &item) const
{
    item.m_strLocalField = m_localField->currentText();
    item.ApplyLocalField();
    item.m_strItemName = m_itemName->currentText();
    item.m_strItemCode = m_itemCode->text();
    if (m_flavour == Flavour::His) {
        item.m_strPrintOrder = m_printOrder->text();
        item.m_strInstrument = m_instrument->text();
    }
}

void CBindDlg::AddRow(const CBindItem &item)
{
    SetRowTexts(new QTreeWidgetItem(m_list), item);
}

void CBindDlg::SetRowTexts(QTreeWidgetItem *row, const CBindItem &item) const
{
    row->setText(0, item.m_strLocalField);
    row->setText(1, item.m_strItemName);
    row->setText(2, item.m_strItemCode);
    if (m_flavour == Flavour::His) {
        row->setText(3, item.m_strPrintOrder);
        row->setText(4, item.m_strInstrument);
    }
}

void CBindDlg::FitColumns()
{
    for (int column = 0; column < m_list->columnCount(); ++column)
        m_list->resizeColumnToContents(column);
}

// The row and the binding are both appended at the end, which keeps their indexes equal. Sorting
// the list or inserting elsewhere would break OnChange, OnDelete and ShowRow, which all go from
// row number to binding.
void CBindDlg::OnAdd()
{
    auto item = std::make_unique<CBindItem>();
    TakeValues(*item);
    AddRow(*item);
    m_set->m_items.push_back(std::move(item));
    FitColumns();
    m_localField->setFocus();
}

// Works on the current row alone, even when several are selected, and does nothing when there is
// none.
void CBindDlg::OnChange()
{
    QTreeWidgetItem *row = m_list->currentItem();
    if (!row)
        return;
    const int index = m_list->indexOfTopLevelItem(row);
    CBindItem &item = *m_set->m_items[size_t(index)];
    TakeValues(item);
    SetRowTexts(row, item);
    FitColumns();
}

void CBindDlg::OnDelete()
{
    // Rows and bindings part for a moment: no row is shown until both agree again.
    const QSignalBlocker blocker(m_list);
    // Runs backwards so that a removal does not shift rows still to be visited: with rows 1 and 3
    // selected, 3 goes first and 1 keeps its index.
    for (int index = m_list->topLevelItemCount() - 1; index >= 0; --index) {
        if (!m_list->topLevelItem(index)->isSelected())
            continue;
        // takeTopLevelItem gives up the list's ownership, so the row has to be deleted here.
        delete m_list->takeTopLevelItem(index);
        m_set->m_items.erase(m_set->m_items.begin() + index);
    }
}

// The current row may be null, for instance once the list is empty; the edit fields then keep
// their text.
void CBindDlg::ShowRow(QTreeWidgetItem *row)
{
    if (!row || m_list->indexOfTopLevelItem(row) < 0)
        return;
    const CBindItem &item = *m_set->m_items[size_t(m_list->indexOfTopLevelItem(row))];
    m_localField->setEditText(item.m_strLocalField);
    m_itemName->setEditText(item.m_strItemName);
    m_itemCode->setText(item.m_strItemCode);
    if (m_flavour == Flavour::His) {
        m_printOrder->setText(item.m_strPrintOrder);
        m_instrument->setText(item.m_strInstrument);
    }
}

// An empty table name is accepted only while there are no bindings. The name enters m_set here,
// unlike the bindings, which the buttons change at once.
bool CBindDlg::OnOK()
{
    const QString table = m_table->text();
    if (table.isEmpty() && !m_set->m_items.empty()) {
        AfxMessageBox(QStringLiteral("表名不能空"));
        return false;
    }
    m_set->m_strTableName = table;
    return true;
}

} // namespace SiteLink
