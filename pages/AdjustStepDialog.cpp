/*
 * Brings button clicks, Enter and closing together so that a wizard step ends through done() with
 * a code for the page flow. Clicks and Enter go through Press, which decides whether the entries
 * must be exchanged and validated first.
 */
#include "pages/AdjustStepDialog.h"

#include "pages/DataExchange.h"
#include "widgets/DialogButtons.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>

AdjustStepDialog::AdjustStepDialog(int idd, const QString &title)
{
    setObjectName(QStringLiteral("IDD_%1").arg(idd));
    setWindowTitle(title);
}

bool AdjustStepDialog::UpdateData(bool saveAndValidate)
{
    CDataExchange dx(this, saveAndValidate);
    DoDataExchange(dx);
    return !dx.m_bFailed;
}

void AdjustStepDialog::Press(int id)
{
    // Button 1132 ends with code 2 as well, whatever the edits hold.
    if (id == 2 || id == 1132) {
        reject();
        return;
    }
    // The order matters: Validate runs only after a successful exchange, so it sees the members as
    // just entered.
    if (!m_plain.contains(id) && (!UpdateData(true) || !Validate(id)))
        return;
    done(id);
}

void AdjustStepDialog::reject()
{
    // QDialog's own reject would end with 0, which is not the Cancel code.
    done(2);
}

void AdjustStepDialog::AddButtons(QBoxLayout *layout, std::initializer_list<std::pair<int, QString>> buttons,
                                  std::initializer_list<int> plain)
{
    m_plain = plain;
    auto *row = new QHBoxLayout;
    row->addStretch();
    for (const auto &[id, text] : buttons) {
        QPushButton *button = MakeControlButton(this, text, id);
        // The init capture copies the id, since a structured binding cannot be captured by name
        // before C++20.
        connect(button, &QPushButton::clicked, this, [this, id = id] { Press(id); });
        row->addWidget(button);
    }
    layout->addLayout(row);
}

void AdjustStepDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // On a focused button Enter presses it; elsewhere it is the standard OK: the
        // exchange, then the end code 1.
        if (auto *button = qobject_cast<QPushButton *>(focusWidget()))
            button->click();
        else
            Press(1);
        return;
    }
    QDialog::keyPressEvent(event);
}
