#include "widgets/CPropertyGrid.h"

#include <QHeaderView>
#include <QLabel>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int kDescriptionRole = Qt::UserRole + 100;

// Only the value column is edited in place.
class ValueDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (index.column() != CPropertyGrid::kValueColumn)
            return nullptr;
        return QStyledItemDelegate::createEditor(parent, option, index);
    }
};

} // namespace

CPropertyGrid::CPropertyGrid(QWidget *parent) : QWidget(parent)
{
    m_tree = new QTreeWidget(this);
    m_tree->setColumnCount(2);
    m_tree->setHeaderHidden(true);
    m_tree->setAlternatingRowColors(true);
    m_tree->setItemDelegate(new ValueDelegate(m_tree));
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
    connect(m_tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *line, int column) {
        if (column == kValueColumn)
            emit valueEdited(line, line->text(kValueColumn));
    });
}

void CPropertyGrid::AddLine(QTreeWidgetItem *line, QTreeWidgetItem *parent)
{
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

void CPropertyGrid::SetEditable(QTreeWidgetItem *line, bool editable)
{
    line->setFlags(editable ? line->flags() | Qt::ItemIsEditable : line->flags() & ~Qt::ItemIsEditable);
}

void CPropertyGrid::SetDescription(QTreeWidgetItem *line, const QString &description)
{
    line->setData(kNameColumn, kDescriptionRole, description);
}

void CPropertyGrid::SetValue(QTreeWidgetItem *line, const QString &value)
{
    const QSignalBlocker block(m_tree);
    line->setText(kValueColumn, value);
}

QTreeWidgetItem *CPropertyGrid::TopGroup(QTreeWidgetItem *line)
{
    while (line && line->parent())
        line = line->parent();
    return line;
}

void CPropertyGrid::ShowDescription(QTreeWidgetItem *line)
{
    if (!line) {
        m_description->clear();
        return;
    }
    m_description->setText(QStringLiteral("<b>%1</b><br>%2")
                               .arg(line->text(kNameColumn).toHtmlEscaped(),
                                    line->data(kNameColumn, kDescriptionRole).toString().toHtmlEscaped()));
}
