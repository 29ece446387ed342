/*
 * Turns a picked data source or a typed string into one ODBC connect string. The connect edit
 * holds the choice: picking a list entry writes into it, its textChanged signal refreshes the OK
 * button, and connectString() reads it back and appends the credentials. The list's selection is
 * not consulted again, so text edited after a pick wins.
 */
#include "platformgui/CDataSourceDlg.h"

#include "platform/ProtectedText.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

CDataSourceDlg::CDataSourceDlg(const QStringList &dataSources, const QString &connectString,
                               QWidget *parent)
    : QDialog(parent)
    , m_sources(new QListWidget(this))
    , m_connect(new QLineEdit(connectString, this))
    , m_user(new QLineEdit(this))
    , m_password(new QLineEdit(this))
{
    setWindowTitle(QStringLiteral("选择数据源"));
    m_sources->addItems(dataSources);
    m_password->setEchoMode(QLineEdit::Password);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("连接字符串:"), m_connect);
    form->addRow(QStringLiteral("用户名:"), m_user);
    form->addRow(QStringLiteral("密码:"), m_password);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Must be set before updateWidgets() first runs at the end of the constructor, because that
    // method dereferences it.
    m_ok = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("数据源:"), this));
    layout->addWidget(m_sources);
    layout->addLayout(form);
    layout->addWidget(buttons);

    // Picking a source writes its DSN into the edit, so the edit always shows the choice.
    connect(m_sources, &QListWidget::currentTextChanged, this, [this](const QString &name) {
        // The name is empty when the list has no current item; skipping it keeps a typed string
        // from being replaced.
        if (!name.isEmpty())
            m_connect->setText(QStringLiteral("DSN=") + BraceConnectValue(name));
    });
    connect(m_sources, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    connect(m_connect, &QLineEdit::textChanged, this, &CDataSourceDlg::updateWidgets);
    // The initial text was set before textChanged was connected, so the OK button's first state
    // has to be worked out by hand.
    updateWidgets();
}

QString CDataSourceDlg::connectString() const
{
    QString result = m_connect->text().trimmed();
    const auto add = [&result](const char *key, const QString &value) {
        if (value.isEmpty())
            return;
        // "DSN=Lab" gets a ';' before UID, "DSN=Lab;" gets no second one, and an empty string gets
        // no leading one.
        if (!result.isEmpty() && !result.endsWith(QLatin1Char(';')))
            result += QLatin1Char(';');
        result += QLatin1String(key) + QLatin1Char('=') + BraceConnectValue(value);
    };
    add("UID", m_user->text());
    add("PWD", m_password->text());
    return result;
}

void CDataSourceDlg::updateWidgets()
{
    m_ok->setEnabled(!m_connect->text().trimmed().isEmpty());
}
