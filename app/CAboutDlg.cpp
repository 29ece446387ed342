/*
 * Builds the about box once, in the constructor, from the application name, the version resource
 * and the connected analyser. The unit list is a snapshot taken at that moment and does not follow
 * a later connection or disconnection.
 */
#include "app/CAboutDlg.h"

#include "app/AppTitle.h"
#include "app/IFrameDocument.h"
#include "brontil/base/CVersion.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>

CAboutDlg::CAboutDlg(IFrameDocument *document, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("关于"));
    auto *icon = new QLabel(this);
    // A dialog without a window icon shows the style's computer icon, so the corner is never left
    // blank.
    icon->setPixmap(windowIcon().isNull() ? style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(32, 32)
                                          : windowIcon().pixmap(32, 32));
    m_name = new QLabel(ApplicationName(), this);
    m_name->setObjectName(QStringLiteral("IDC_NAME"));
    // The second number is padded to two digits, so 3 and 5 read as 3.05; the last two numbers
    // follow the label for the internal version.
    m_version = new QLabel(CVersion().GetProductVersion("%d.%02d  内部版本:%d.%d"), this);
    m_version->setObjectName(QStringLiteral("IDC_VERSION"));
    m_units = new QListWidget(this);
    m_units->setObjectName(QStringLiteral("IDC_UNITS"));
    // Without a document or a command set there is nobody to ask for unit versions, and the list
    // stays empty.
    if (document && document->HasCommand()) {
        QStringList lines;
        document->ShowVersions(lines);
        m_units->addItems(lines);
    }
    auto *buttons = new QDialogButtonBox(this);
    // The button carries its own Chinese text, so it reads the same when Qt's translation is not
    // loaded.
    buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto *layout = new QGridLayout(this);
    layout->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
    layout->addWidget(m_name, 0, 1, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("版本:"), this), 1, 1);
    layout->addWidget(m_version, 1, 2);
    layout->addWidget(m_units, 2, 0, 1, 3);
    layout->addWidget(buttons, 3, 0, 1, 3);
    // The spare width goes to the version's column, which keeps the label close to its value.
    layout->setColumnStretch(2, 1);
    resize(380, 260);
}

QString CAboutDlg::NameText() const
{
    return m_name->text();
}

QString CAboutDlg::VersionText() const
{
    return m_version->text();
}
