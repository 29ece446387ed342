/*
 * Shows named values in a two-column tree and reports what the operator changes. Options and
 * length limits are stored as data roles on each line's value column, and the delegate reads them
 * when it opens an editor. A committed editor writes to the model, the tree emits itemChanged, and
 * the constructor's handler turns that into valueEdited. Values and options set by the program go
 * in with the tree's signals blocked, so they are not mistaken for edits.
 */
#include "widgets/CPropertyGrid.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Kept on the name column. It has to differ from kOptionsRole and kMaxLengthRole, which take the
// next two numbers.
constexpr int kDescriptionRole = Qt::UserRole + 100;

// Only the value column is edited in place.
class ValueDelegate : public QStyledItemDelegate
{
public:
    ValueDelegate(CPropertyGrid *grid, QObject *parent) : QStyledItemDelegate(parent), m_grid(grid) {}
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The editable flag belongs to a whole line, so the name column is held back here: without
        // an editor no edit starts.
        if (index.column() != CPropertyGrid::kValueColumn)
            return nullptr;
        const QStringList options = index.data(CPropertyGrid::kOptionsRole).toStringList();
        // A line without this role yields 0, which means no limit.
        const int maxLength = index.data(CPropertyGrid::kMaxLengthRole).toInt();
        if (options.isEmpty()) {
            QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
            // The base class picks the editor by the type of the value; only a line edit can take
            // the limit.
            if (auto *line = qobject_cast<QLineEdit *>(editor); line && maxLength > 0)
                Limit(line, maxLength);
            return editor;
        }
        auto *combo = new QComboBox(parent);
        combo->setEditable(true);
        // Without this, pressing Enter on typed text would add it to the drop-down.
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->addItems(options);
        if (maxLength > 0)
            Limit(combo->lineEdit(), maxLength);
        return combo;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        if (auto *combo = qobject_cast<QComboBox *>(editor)) {
            // The value need not be one of the options, so it is set as text and not looked up in
            // the list.
            combo->setEditText(index.data(Qt::EditRole).toString());
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        if (auto *combo = qobject_cast<QComboBox *>(editor)) {
            model->setData(index, combo->currentText(), Qt::EditRole);
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    // The edit takes size characters; what the limit cuts off is announced.
    void Limit(QLineEdit *line, int size) const
    {
        line->setMaxLength(size);
        // The signal also comes for input refused for other reasons, so only a full edit is
        // reported. With a limit of 8, pasting 12 characters into an empty edit keeps 8 and emits
        // textCut with 8. Using line as the context ends the connection together with the editor.
        QObject::connect(line, &QLineEdit::inputRejected, line, [grid = m_grid, line, size] {
            if (grid && line->text().size() >= size)
                emit grid->textCut(line, size);
        });
    }

    // Becomes null when the grid is destroyed, which the handler in Limit tests before it emits.
    QPointer<CPropertyGrid> m_grid;
};

} // namespace

CPropertyGrid::CPropertyGrid(QWidget *parent) : QWidget(parent)
{
    m_tree = new QTreeWidget(this);
    m_tree->setColumnCount(2);
    m_tree->setHeaderHidden(true);
    m_tree->setAlternatingRowColors(true);
    // The tree does not take ownership of a delegate, so passing m_tree as the parent is what
    // frees it.
    m_tree->setItemDelegate(new ValueDelegate(this, m_tree));
    m_tree->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::DoubleClicked |
                            QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    m_tree->header()->setSectionResizeMode(kNameColumn, QHeaderView::Interactive);
    m_tree->header()->setStretchLastSection(true);
    m_tree->setColumnWidth(kNameColumn, 180);
    m_description = new QLabel(this);
    m_description->setWordWrap(true);
    m_description->setMinimumHeight(48);
    m_description->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_description->setFrameShape(QFrame::StyledPanel);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tree, 1);
    layout->addWidget(m_description);

    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *line) { ShowDescription(line); });
    // Also fires when the font, text or description of the name column changes; the column test
    // drops those.
    connect(m_tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *line, int column) {
        if (column == kValueColumn)
            emit valueEdited(line, line->text(kValueColumn));
    });
}

void CPropertyGrid::AddLine(QTreeWidgetItem *line, QTreeWidgetItem *parent)
{
    // Silences only the tree widget's own signals. Its model still notifies the view, so the new
    // line appears.
    const QSignalBlocker block(m_tree);
    if (parent)
        parent->addChild(line);
    else
        m_tree->addTopLevelItem(line);
}

QTreeWidgetItem *CPropertyGrid::AddGroup(const QString &name, QTreeWidgetItem *parent)
{
    auto *group = new QTreeWidgetItem({name});
    QFont bold = m_tree->font();
    bold.setBold(true);
    group->setFont(kNameColumn, bold);
    SetEditable(group, false);
    AddLine(group, parent);
    return group;
}

// Also works on a line not yet in a tree, as AddGroup uses it: treeWidget() is then null, which
// QSignalBlocker accepts.
void CPropertyGrid::SetEditable(QTreeWidgetItem *line, bool editable)
{
    const QSignalBlocker block(line->treeWidget());
    line->setFlags(editable ? line->flags() | Qt::ItemIsEditable : line->flags() & ~Qt::ItemIsEditable);
}

void CPropertyGrid::SetDescription(QTreeWidgetItem *line, const QString &description)
{
    // Needs no blocker, because a change in the name column is not reported as an edit. The footer
    // is filled when the current line changes, so a new description for the line already shown
    // appears only once it is selected again.
    line->setData(kNameColumn, kDescriptionRole, description);
}

// Read when the next editor opens; one already open keeps its entries. An empty list brings back
// the plain line edit.
void CPropertyGrid::SetOptions(QTreeWidgetItem *line, const QStringList &options)
{
    const QSignalBlocker block(line->treeWidget());   // not an edit
    line->setData(kValueColumn, kOptionsRole, options);
}

QStringList CPropertyGrid::Options(const QTreeWidgetItem *line)
{
    return line->data(kValueColumn, kOptionsRole).toStringList();
}

void CPropertyGrid::SetValue(QTreeWidgetItem *line, const QString &value)
{
    const QSignalBlocker block(m_tree);
    line->setText(kValueColumn, value);
}

// Null gives null.
QTreeWidgetItem *CPropertyGrid::TopGroup(QTreeWidgetItem *line)
{
    while (line && line->parent())
        line = line->parent();
    return line;
}

// Reaches only an editor in the value column of the current line; without one it does nothing.
void CPropertyGrid::EndEdit(bool commit)
{
    QTreeWidgetItem *line = m_tree->currentItem();
    if (!line)
        return;
    QWidget *editor = m_tree->itemWidget(line, kValueColumn);
    if (!editor)
        return;
    QAbstractItemDelegate *delegate = m_tree->itemDelegate();
    // Has to come before closeEditor, which disposes of the editor. The view answers this signal
    // by calling setModelData, so valueEdited is emitted before the editor goes.
    if (commit)
        emit delegate->commitData(editor);
    emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void CPropertyGrid::ShowDescription(QTreeWidgetItem *line)
{
    if (!line) {
        m_description->clear();
        return;
    }
    // The label shows rich text, so a name such as "a<b" has to be escaped. Passing both texts to
    // one arg call keeps a "%2" inside the name from being replaced.
    m_description->setText(QStringLiteral("<b>%1</b><br>%2")
                               .arg(line->text(kNameColumn).toHtmlEscaped(),
                                    line->data(kNameColumn, kDescriptionRole).toString().toHtmlEscaped()));
}
