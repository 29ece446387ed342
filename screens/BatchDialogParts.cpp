/*
 * Builds an integer edit with spin buttons, checks its text, and makes Enter move the focus. The
 * functions keep no state of their own. A dialog passes its edit to ExchangeInt and can hand the
 * resulting message to Refuse.
 */
#include "screens/BatchDialogParts.h"

#include "platform/CPrompter.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace BatchDialogParts {

QWidget *MakeSpinEdit(QLineEdit *edit, int low, int high, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The edit moves into the new box, so the caller places the returned widget rather than the
    // edit.
    edit->setParent(box);
    row->addWidget(edit, 1);
    auto *buttons = new QVBoxLayout;
    buttons->setSpacing(0);
    // Captured by value because the buttons call it long after this function has returned. In a
    // range of 1 to 10, up from "10" stays 10, down from "50" gives 10, and "abc" gives 1.
    auto step = [edit, low, high](int by) {
        bool ok = false;
        int value = edit->text().trimmed().toInt(&ok);
        value = ok ? value + by : low;
        edit->setText(QString::number(std::clamp(value, low, high)));
    };
    for (int by : {1, -1}) {
        auto *button = new QToolButton(box);
        button->setArrowType(by > 0 ? Qt::UpArrow : Qt::DownArrow);
        button->setFixedSize(14, 10);
        // The buttons take no focus, so it stays in the edit while the operator clicks.
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoRepeat(true);
        QObject::connect(button, &QToolButton::clicked, box, [step, by] { step(by); });
        buttons->addWidget(button);
    }
    row->addLayout(buttons);
    return box;
}

QString RangeMessage(int low, int high)
{
    return QStringLiteral("请输入一个介于 %1 和 %2 之间的整数。").arg(low).arg(high);
}

// On failure value keeps its old content. Passing low greater than high switches the range check
// off.
bool ExchangeInt(QLineEdit *edit, int &value, int low, int high, QString *message)
{
    bool ok = false;
    const int parsed = edit->text().trimmed().toInt(&ok, 10);
    if (!ok) {
        *message = QStringLiteral("请输入一个整数。");
        return false;
    }
    if (low <= high && (parsed < low || parsed > high)) {
        *message = RangeMessage(low, high);
        return false;
    }
    value = parsed;
    return true;
}

bool EnterMovesOn(QDialog &dialog, QKeyEvent *event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return false;
    QWidget *focus = dialog.focusWidget();
    if (qobject_cast<QLineEdit *>(focus) || qobject_cast<QCheckBox *>(focus)
        || qobject_cast<QRadioButton *>(focus)) {
        if (QWidget *next = focus->nextInFocusChain()) {
            // The focus chain is a ring, so the walk ends at the starting control when no other
            // one is enabled, visible and reachable by Tab.
            while (next != focus && !(next->focusPolicy() & Qt::TabFocus && next->isEnabled() && next->isVisibleTo(&dialog)))
                next = next->nextInFocusChain();
            next->setFocus(Qt::TabFocusReason);
        }
        event->accept();
        return true;
    }
    return false;
}

void Refuse(QLineEdit *edit, const QString &message)
{
    // The message comes first, since its box takes the focus that the edit then gets back.
    CPrompter::instance().messageBox(message, QString(), MB_ICONEXCLAMATION);
    edit->setFocus();
    edit->selectAll();
}

} // namespace BatchDialogParts
