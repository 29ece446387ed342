/*
 * Builds the configuration dialog: an export page that edits a set of bindings, an import page
 * that edits a list of column names, and the tabbed sheet around them. The shared base page
 * gathers entries from the available list and passes them to the derived page's AddEntries. On the
 * export page each row carries a raw pointer to a binding owned by m_pItems, and typed codes go
 * straight into that binding. OnInitDialog must run before a page is used, and OnApply must run to
 * carry the controls and the row order back into the members.
 */
#include "plugins/textexport/CConfigPages.h"

#include "platform/CPrompter.h"
#include "platform/DaoException.h"
#include "plugins/CPlugInApp.h"
#include "plugins/PlugInRecords.h"
#include "plugins/textexport/CTextExportApp.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QVBoxLayout>

namespace TextExport {

namespace {

const QString kWholeBlood = QStringLiteral("全血粘度");
const QString kPatientClass = QStringLiteral("基本信息");
// Holds the address of the row's CBindItem as an integer; the row does not own it.
constexpr int kBindingRole = Qt::UserRole + 1;

QPushButton *MakeButton(const QString &text, const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    // In a dialog push buttons are auto-default, so Enter in an edit could otherwise press one of
    // these.
    button->setAutoDefault(false);
    return button;
}

// The four move buttons between two lists, stacked.
QVBoxLayout *MoveButtons(QWidget *page)
{
    // CListPage's constructor finds these buttons by object name to connect them, so the names
    // must match there.
    auto *column = new QVBoxLayout;
    column->addStretch();
    column->addWidget(MakeButton(QStringLiteral("&>"), QStringLiteral("add"), page));
    column->addWidget(MakeButton(QStringLiteral(">>"), QStringLiteral("addAll"), page));
    column->addWidget(MakeButton(QStringLiteral("&<"), QStringLiteral("remove"), page));
    column->addWidget(MakeButton(QStringLiteral("<<"), QStringLiteral("removeAll"), page));
    column->addStretch();
    return column;
}

QListWidget *MakeList(const QString &name, QWidget *parent)
{
    auto *list = new QListWidget(parent);
    list->setObjectName(name);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    return list;
}

QListWidget *MakeDragList(const QString &name, QWidget *parent)
{
    auto *list = new QListWidget(parent);
    list->setObjectName(name);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Dragging only reorders rows within the list; OnApply later reads the new order from them.
    list->setDragDropMode(QAbstractItemView::InternalMove);
    list->setDefaultDropAction(Qt::MoveAction);
    return list;
}

// A binding row: item name, then the code and the English name, each standing above
// the edit where it is typed.
class BindingRowDelegate : public QStyledItemDelegate
{
public:
    BindingRowDelegate(QListWidget *list, QWidget *codeEdit, QWidget *englishEdit)
        : QStyledItemDelegate(list), m_list(list), m_code(codeEdit), m_english(englishEdit)
    {
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        const QStringList texts = opt.text.split(u'\t');
        // Emptied so that the style draws only background and selection; the texts are drawn below
        // and would otherwise appear twice.
        opt.text.clear();
        QWidget *view = m_list->viewport();
        view->style()->drawControl(QStyle::CE_ItemViewItem, &opt, painter, view);
        painter->save();
        painter->setPen(opt.palette.color(opt.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                               : QPalette::Text));
        const int stops[] = {opt.rect.left() + 2, ColumnOf(m_code), ColumnOf(m_english)};
        for (int i = 0; i < texts.size() && i < 3; ++i) {
            if (i == 2 && m_english->isHidden())
                break;
            // A cell ends 4 pixels before the next column, and the last visible one runs to the
            // row's edge. With the row at 0 and the code edit at 120, the name gets 2 to 116, a
            // width of 114.
            const int right = i < 2 && !(i == 1 && m_english->isHidden()) ? stops[i + 1] - 4 : opt.rect.right();
            QRect cell(stops[i], opt.rect.top(), std::max(0, right - stops[i]), opt.rect.height());
            painter->drawText(cell, Qt::AlignLeft | Qt::AlignVCenter,
                              opt.fontMetrics.elidedText(texts[i], Qt::ElideRight, cell.width()));
        }
        painter->restore();
    }

private:
    // Edit and viewport have different parents, so both are mapped to the window and subtracted:
    // an edit at 330 over a viewport at 210 gives column 120. Asked at each paint, the result
    // follows the layout when the dialog is resized.
    int ColumnOf(QWidget *edit) const
    {
        return edit->mapTo(m_list->window(), QPoint(0, 0)).x()
               - m_list->viewport()->mapTo(m_list->window(), QPoint(0, 0)).x();
    }

    QListWidget *m_list;
    QWidget *m_code;
    QWidget *m_english;
};

// paint splits this text at the tabs, so the order of the three parts must match its columns.
QString RowText(const CBindItem &item)
{
    return item.m_strDBName + u'\t' + item.m_strCode + u'\t' + item.m_strEnglish;
}

} // namespace

CListPage::CListPage(const QString &title, const QString &askText, const QString &fileLabel,
                     const QString &availableLabel, const QString &selectedLabel, QWidget *parent)
    : QWidget(parent)
{
    setWindowTitle(title);
    m_ask = new QCheckBox(askText, this);
    m_ask->setObjectName(QStringLiteral("ask"));
    m_file = new QLineEdit(this);
    m_file->setObjectName(QStringLiteral("file"));
    auto *browse = MakeButton(QStringLiteral("..."), QStringLiteral("browse"), this);
    m_available = MakeList(QStringLiteral("available"), this);
    m_selected = MakeDragList(QStringLiteral("selected"), this);

    m_grid = new QGridLayout(this);
    m_grid->addWidget(m_ask, 0, 0, 1, 3);
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(fileLabel, this));
    fileRow->addWidget(m_file, 1);
    fileRow->addWidget(browse);
    m_grid->addLayout(fileRow, 1, 0, 1, 3);
    m_grid->addWidget(new QLabel(availableLabel, this), 2, 0);
    m_grid->addWidget(new QLabel(selectedLabel, this), 2, 2);
    m_grid->addWidget(m_available, 3, 0, 2, 1);
    m_grid->addLayout(MoveButtons(this), 3, 1, 2, 1);
    // Takes one row where the available list takes two, which leaves the cell below free for the
    // export page's edits.
    m_grid->addWidget(m_selected, 3, 2);
    m_grid->setColumnStretch(0, 1);
    m_grid->setColumnStretch(2, 2);

    connect(findChild<QPushButton *>(QStringLiteral("add")), &QPushButton::clicked, this, &CListPage::OnAdd);
    connect(findChild<QPushButton *>(QStringLiteral("addAll")), &QPushButton::clicked, this, &CListPage::OnAddAll);
    connect(findChild<QPushButton *>(QStringLiteral("remove")), &QPushButton::clicked, this, [this] { OnRemove(); });
    connect(findChild<QPushButton *>(QStringLiteral("removeAll")), &QPushButton::clicked, this,
            [this] { OnRemoveAll(); });
    connect(browse, &QPushButton::clicked, this, &CListPage::OnBrowse);
    connect(m_available, &QListWidget::itemDoubleClicked, this, [this] { OnAdd(); });
    connect(m_selected, &QListWidget::itemDoubleClicked, this, [this] { OnRemove(); });
}

void CListPage::OnAdd()
{
    QList<QListWidgetItem *> entries;
    // Going through the rows, not the selection, keeps the list's order whatever order the entries
    // were clicked in.
    for (int i = 0; i < m_available->count(); ++i) {
        if (m_available->item(i)->isSelected())
            entries << m_available->item(i);
    }
    AddEntries(entries);
}

void CListPage::OnAddAll()
{
    QList<QListWidgetItem *> entries;
    for (int i = 0; i < m_available->count(); ++i)
        entries << m_available->item(i);
    AddEntries(entries);
}

void CListPage::OnBrowse()
{
    const QString chosen = ChooseOpenFile(this, m_file->text());
    if (!chosen.isEmpty())
        m_file->setText(chosen);
}

void CListPage::ShowCommon()
{
    m_ask->setChecked(m_bAsk != 0);
    m_file->setText(m_strFile);
}

void CListPage::TakeCommon()
{
    m_bAsk = m_ask->isChecked() ? 1 : 0;
    m_strFile = m_file->text();
}

CExportPage::CExportPage(Flavour flavour, const QString &dbName, QWidget *parent)
    : CListPage(QStringLiteral("导出结果"), QStringLiteral("导出时让操作者选择文件"), QStringLiteral("导出文件:"),
                QStringLiteral("可用项目"), QStringLiteral("已选择项目"), parent),
      m_flavour(flavour), m_dbName(dbName)
{
    setObjectName(QStringLiteral("CExportPage"));
    m_code = new QLineEdit(this);
    m_code->setObjectName(QStringLiteral("code"));
    m_englishLabel = new QLabel(QStringLiteral("英文名称"), this);
    m_english = new QLineEdit(this);
    m_english->setObjectName(QStringLiteral("english"));
    m_selected->setItemDelegate(new BindingRowDelegate(m_selected, m_code, m_english));

    // The item name column is the list's left part; code and English name stand under
    // their columns.
    auto *edits = new QGridLayout;
    edits->addWidget(new QLabel(QStringLiteral("项目代码:"), this), 0, 1);
    edits->addWidget(m_englishLabel, 0, 2);
    edits->addWidget(m_code, 1, 1);
    edits->addWidget(m_english, 1, 2);
    for (int column = 0; column < 3; ++column)
        edits->setColumnStretch(column, 1);
    m_grid->addLayout(edits, 4, 2);
    // Jastel's line carries no English name; the delegate also skips that column once the edit is
    // hidden.
    if (m_flavour == Flavour::Jastel) {
        m_englishLabel->hide();
        m_english->hide();
    }

    connect(m_selected, &QListWidget::currentItemChanged, this, [this] { ShowSelected(); });
    // textEdited fires for typing only, not for setText. With textChanged, ShowSelected filling
    // m_code would run StoreText while m_english still showed the previous row, and copy that name
    // into the newly selected binding.
    connect(m_code, &QLineEdit::textEdited, this, [this] { StoreText(); });
    connect(m_english, &QLineEdit::textEdited, this, [this] { StoreText(); });
}

CExportPage::~CExportPage() = default;

void CExportPage::OnInitDialog()
{
    ShowCommon();
    if (!m_pItems)
        m_pItems = std::make_unique<CBindItems>();
    try {
        Database db;
        db.Open(m_dbName, Database::Mode::ReadOnly);
        PlugIn::CItemSet items(&db);
        items.Open();
        for (; !items.IsEOF(); items.MoveNext()) {
            if (items.m_Name == kWholeBlood) {
                // The single whole-blood item is offered as ten entries, one for each Visc row
                // index. With five items listed before it they take rows 5 to 14, and AddEntries
                // turns row 7 back into index 2. That arithmetic needs the available list to keep
                // its order.
                m_nFirstVisc = m_available->count();
                m_nViscCount = 10;
                for (int i = 0; i < m_nViscCount; ++i)
                    m_available->addItem(ViscosityItemName(i));
            } else {
                m_available->addItem(items.m_Name);
            }
        }
    } catch (const DaoException &) {
        // What was listed stands; the page still edits the bindings.
    }
    // Offered for Jastel alone, since RefreshColumn builds the analysis text for that flavour
    // only.
    if (m_flavour == Flavour::Jastel)
        m_available->addItem(kAnalysisItem);
    for (const auto &item : m_pItems->m_items)
        AddRow(item.get());
}

// The pointer stays good while the binding moves between m_pItems and m_removed, because moving a
// unique_ptr does not move the object it owns.
void CExportPage::AddRow(CBindItem *item)
{
    auto *row = new QListWidgetItem(RowText(*item), m_selected);
    row->setData(kBindingRole, QVariant::fromValue(reinterpret_cast<quintptr>(item)));
}

CBindItem *CExportPage::Selected() const
{
    const QListWidgetItem *row = m_selected->currentItem();
    // A current row can be unselected, for instance after a click with Ctrl held; the edits then
    // belong to no binding.
    if (!row || !row->isSelected())
        return nullptr;
    return reinterpret_cast<CBindItem *>(row->data(kBindingRole).value<quintptr>());
}

void CExportPage::ShowSelected()
{
    const CBindItem *item = Selected();
    m_code->setText(item ? item->m_strCode : QString());
    m_english->setText(item ? item->m_strEnglish : QString());
}

void CExportPage::StoreText()
{
    CBindItem *item = Selected();
    if (!item)
        return;
    item->m_strCode = m_code->text();
    item->m_strEnglish = m_english->text();
    m_selected->currentItem()->setText(RowText(*item));
}

void CExportPage::AddEntries(const QList<QListWidgetItem *> &entries)
{
    for (QListWidgetItem *entry : entries) {
        const QString name = entry->text();
        if (m_pItems->FindByDBName(name))
            continue;
        std::unique_ptr<CBindItem> item;
        // A binding removed earlier while the page was open is taken back, so its code and English
        // name return with it.
        for (auto it = m_removed.m_items.begin(); it != m_removed.m_items.end(); ++it) {
            if ((*it)->m_strDBName.compare(name, Qt::CaseInsensitive) == 0) {
                item = std::move(*it);
                m_removed.m_items.erase(it);
                break;
            }
        }
        if (!item) {
            item = std::make_unique<CBindItem>();
            item->m_strDBName = name;
            const int row = m_available->row(entry);
            // Only the viscosity entries need kind and index; the others keep kColumn and are read
            // by column name.
            if (m_nViscCount > 0 && row >= m_nFirstVisc && row < m_nFirstVisc + m_nViscCount) {
                item->m_nKind = CBindItem::kViscosity;
                item->m_nIndex = row - m_nFirstVisc;
            }
        }
        // The row must be made first: after the move below, item is null.
        AddRow(item.get());
        m_pItems->m_items.push_back(std::move(item));
    }
}

void CExportPage::OnRemove()
{
    const CBindItem *item = Selected();
    if (!item)
        return;
    auto &items = m_pItems->m_items;
    for (auto it = items.begin(); it != items.end(); ++it) {
        if (it->get() == item) {
            // Kept in m_removed instead of deleted, so the pointer held by the row stays valid
            // until the row goes, and adding the item again can restore it.
            m_removed.m_items.push_back(std::move(*it));
            items.erase(it);
            break;
        }
    }
    delete m_selected->takeItem(m_selected->currentRow());
    ShowSelected();
}

void CExportPage::OnRemoveAll()
{
    for (auto &item : m_pItems->m_items)
        m_removed.m_items.push_back(std::move(item));
    // The moves leave null pointers behind, which must go before FindByDBName walks the set again.
    m_pItems->m_items.clear();
    m_selected->clear();
    ShowSelected();
}

void CExportPage::OnApply()
{
    TakeCommon();
    // Dragging changes only the rows, so the set is rebuilt from them. If A, B, C is shown as C,
    // A, B, the bindings are taken over in that order. Slots already moved from are null and match
    // no row. A binding without a row would be destroyed with the old vector.
    std::vector<std::unique_ptr<CBindItem>> ordered;
    for (int i = 0; i < m_selected->count(); ++i) {
        auto *wanted = reinterpret_cast<CBindItem *>(m_selected->item(i)->data(kBindingRole).value<quintptr>());
        for (auto &item : m_pItems->m_items) {
            if (item.get() == wanted) {
                ordered.push_back(std::move(item));
                break;
            }
        }
    }
    m_pItems->m_items = std::move(ordered);
}

CImportPage::CImportPage(const QString &dbName, QWidget *parent)
    : CListPage(QStringLiteral("导入病人信息"), QStringLiteral("导入时让操作者选择文件"), QStringLiteral("导入文件:"),
                QStringLiteral("可用字段"), QStringLiteral("选择的字段"), parent),
      m_dbName(dbName)
{
    setObjectName(QStringLiteral("CImportPage"));
}

void CImportPage::OnInitDialog()
{
    ShowCommon();
    // Added before the database is opened, so it is on offer even when that fails.
    m_available->addItem(kSkippedColumn);
    try {
        Database db;
        db.Open(m_dbName, Database::Mode::ReadOnly);
        PlugIn::CItemSet items(&db);
        items.SetFilter(QStringLiteral("[Class] = ?"), {kPatientClass});
        items.Open();
        for (; !items.IsEOF(); items.MoveNext())
            m_available->addItem(items.m_Name);
    } catch (const DaoException &e) {
        PlugIn::ShowDatabaseError(e);
    }
    // Fields chosen earlier are listed whether or not the database still has them.
    m_selected->addItems(m_strFields);
}

void CImportPage::AddEntries(const QList<QListWidgetItem *> &entries)
{
    for (const QListWidgetItem *entry : entries) {
        const QString name = entry->text();
        // "<空>" stands once for every file column that is not imported.
        if (name != kSkippedColumn) {
            // The skip entry bypasses this check: a file whose second and third columns are
            // ignored needs it twice.
            bool listed = false;
            for (int i = 0; i < m_selected->count() && !listed; ++i)
                listed = m_selected->item(i)->text().compare(name, Qt::CaseInsensitive) == 0;
            if (listed)
                continue;
        }
        m_selected->addItem(name);
    }
}

void CImportPage::OnRemove()
{
    if (m_selected->currentItem() && m_selected->currentItem()->isSelected())
        delete m_selected->takeItem(m_selected->currentRow());
}

void CImportPage::OnRemoveAll()
{
    m_selected->clear();
}

void CImportPage::OnApply()
{
    TakeCommon();
    // Cleared first, so that applying twice does not append the fields a second time.
    m_strFields.clear();
    for (int i = 0; i < m_selected->count(); ++i)
        m_strFields << m_selected->item(i)->text();
}

CConfigSheet::CConfigSheet(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CConfigSheet"));
    setWindowTitle(QStringLiteral("配置"));
    m_tabs = new QTabWidget(this);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(buttons);
    // OK and Cancel only end the dialog with a result. Neither calls the pages' OnApply, so
    // whoever runs the sheet has to do that after acceptance.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void CConfigSheet::AddPage(QWidget *page, const QString &title)
{
    // The tab widget becomes the page's parent and deletes it with the sheet, so a page's results
    // must be taken before then.
    m_tabs->addTab(page, title);
}

} // namespace TextExport
