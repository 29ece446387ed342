/*
 * Wraps a given text in a read-only dialog with a single Close button. Show puts the dialog on the
 * heap and leaves its deletion to Qt, so the pointer it returns dangles once the window has been
 * closed.
 */
#include "screens/RawDataWindow.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

RawDataWindow::RawDataWindow(const QString &title, const QString &text, QWidget *parent)
    : QDialog(parent), m_text(new QPlainTextEdit(text, this))
{
    setObjectName(QStringLiteral("RawDataWindow"));
    setWindowTitle(title);
    m_text->setReadOnly(true);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("关闭"));
    // Close carries the reject role, so the box emits rejected, not accepted; without this
    // connection the button would do nothing.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addWidget(buttons);
    resize(420, 480);
}

QString RawDataWindow::Text() const
{
    return m_text->toPlainText();
}

RawDataWindow *RawDataWindow::Show(const QString &title, const QString &text, QWidget *parent)
{
    auto *window = new RawDataWindow(title, text, parent);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    return window;
}
