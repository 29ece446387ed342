/*
 * Lets the operator pick items from one list into another and put them in order. Adding copies an
 * item to the right and leaves it on the left, while removing just drops it from the right. The
 * right-hand list widget is the whole state: buttons, double clicks and dragging change it, and
 * Chosen reads it after the dialog closes.
 */
#include "plugins/uploaddlg/CUploadDlg.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

CUploadDlg::CUploadDlg(const QStringList &available, const QStringList &chosen, QWidget *parent)
    : QDialog(parent), m_available(new QListWidget(this)), m_chosen(new QListWidget(this))
{
    setWindowTitle(QStringLiteral("上传设定"));
    m_available->setObjectName(QStringLiteral("1002"));
    // Several items can be added at once, while the chosen list keeps Qt's single selection, which
    // suits RemoveCurrent.
    m_available->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_available->addItems(available);
    m_chosen->setObjectName(QStringLiteral("1003"));
    // Dragging moves rows within this list, and the row order is what Chosen returns.
    m_chosen->setDragDropMode(QAbstractItemView::InternalMove);
    // The initial items bypass Append, so duplicates among them are kept.
    m_chosen->addItems(chosen);

    auto *buttons = new QVBoxLayout;
    const auto addButton = [&](const QString &text, const char *id, void (CUploadDlg::*slot)()) {
        auto *button = new QPushButton(text, this);
        button->setObjectName(QString::fromLatin1(id));
        connect(button, &QPushButton::clicked, this, slot);
        buttons->addWidget(button);
    };
    buttons->addStretch();
    addButton(QStringLiteral("&>"), "1005", &CUploadDlg::AddSelected);
    addButton(QStringLiteral(">>"), "1006", &CUploadDlg::AddAll);
    addButton(QStringLiteral("&<"), "1007", &CUploadDlg::RemoveCurrent);
    addButton(QStringLiteral("<<"), "1008", &CUploadDlg::RemoveAll);
    buttons->addStretch();
    connect(m_available, &QListWidget::itemDoubleClicked, this, [this] { AddSelected(); });
    connect(m_chosen, &QListWidget::itemDoubleClicked, this, [this] { RemoveCurrent(); });

    QDialogButtonBox *box = OkCancelBox(this);

    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("可用项目"), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("已选择项目"), this), 0, 2);
    grid->addWidget(m_available, 1, 0);
    grid->addLayout(buttons, 1, 1);
    grid->addWidget(m_chosen, 1, 2);
    grid->addWidget(box, 2, 0, 1, 3);
}

QDialogButtonBox *OkCancelBox(QDialog *dialog)
{
    auto *box = new QDialogButtonBox(dialog);
    box->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    box->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return box;
}

QStringList CUploadDlg::Chosen() const
{
    QStringList items;
    for (int i = 0; i < m_chosen->count(); ++i)
        items << m_chosen->item(i)->text();
    return items;
}

// Skips an item that is already chosen. Case counts, so "Hct" can stand beside "HCT".
void CUploadDlg::Append(const QString &item)
{
    if (m_chosen->findItems(item, Qt::MatchExactly | Qt::MatchCaseSensitive).isEmpty())
        m_chosen->addItem(item);
}

void CUploadDlg::AddSelected()
{
    // Walking the rows adds the items in list order, not in the order they were clicked.
    for (int i = 0; i < m_available->count(); ++i)
        if (m_available->item(i)->isSelected())
            Append(m_available->item(i)->text());
}

void CUploadDlg::AddAll()
{
    for (int i = 0; i < m_available->count(); ++i)
        Append(m_available->item(i)->text());
}

void CUploadDlg::RemoveCurrent()
{
    // takeItem gives up ownership, hence the delete. With no current row it returns null, and
    // deleting null does nothing.
    delete m_chosen->takeItem(m_chosen->currentRow());
}

void CUploadDlg::RemoveAll()
{
    m_chosen->clear();
}
