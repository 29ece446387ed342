/*
 * Shows the serial port settings of the application object and copies them back when asked. The
 * constructor fills the boxes from the application, and the edits stay in the boxes until the
 * caller runs Apply after OK. The upload items take another path: their button opens the
 * application's own chooser, which stores its result at once, so cancelling this dialog does not
 * undo it.
 */
#include "plugins/mervik/CConfigDlg.h"

#include "plugins/mervik/CMervikApp.h"
#include "plugins/uploaddlg/CUploadDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QIntValidator>
#include <QPushButton>
#include <QVBoxLayout>

namespace Mervik {

namespace {

QComboBox *MakeCombo(QWidget *parent, const char *id, const QStringList &texts, bool editable)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(id));
    combo->addItems(texts);
    combo->setEditable(editable);
    // Editable boxes are read back as typed text, so typing is limited to integers. The fixed ones
    // are read by index.
    if (editable)
        combo->setValidator(new QIntValidator(combo));
    return combo;
}

} // namespace

CConfigDlg::CConfigDlg(CMervikApp &app, QWidget *parent) : QDialog(parent), m_app(app)
{
    setWindowTitle(QStringLiteral("RS232配置"));
    QStringList ports;
    // Index 0 is COM1, so the stored port is one less than its number; SendFrame adds the one
    // back.
    for (int i = 1; i <= 255; ++i)
        ports << QStringLiteral("COM%1").arg(i);
    m_port = MakeCombo(this, "1007", ports, false);
    m_baud = MakeCombo(this, "1008",
                       {"110", "300", "600", "1200", "2400", "4800", "9600", "14400", "19200", "38400",
                        "56000", "57600", "115200", "128000"},
                       true);
    m_dataBits = MakeCombo(this, "1009", {"4", "5", "6", "7", "8"}, true);
    // The list position is the stored value and later goes into the line settings unchanged. It
    // matches the Windows parity codes, from 0 for none to 4 for space, so the order must stay.
    m_parity = MakeCombo(this, "1010",
                         {QStringLiteral("无"), QStringLiteral("奇"), QStringLiteral("偶"),
                          QStringLiteral("标志"), QStringLiteral("空格")},
                         false);
    // Positions 0, 1 and 2 are the Windows codes for 1, 1.5 and 2 stop bits, not the number of
    // bits.
    m_stopBits = MakeCombo(this, "1011", {"1", "1.5", "2"}, false);

    m_port->setCurrentIndex(app.m_nPort);
    // Set as text, not by index, so a stored rate that is not in the list still shows.
    m_baud->setEditText(QString::number(app.m_nBaud));
    m_dataBits->setEditText(QString::number(app.m_nDataBits));
    m_parity->setCurrentIndex(app.m_nParity);
    m_stopBits->setCurrentIndex(app.m_nStopBits);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("串口:"), m_port);
    form->addRow(QStringLiteral("波特率:"), m_baud);
    form->addRow(QStringLiteral("数据位:"), m_dataBits);
    form->addRow(QStringLiteral("奇偶校验:"), m_parity);
    form->addRow(QStringLiteral("停止位:"), m_stopBits);

    auto *items = new QPushButton(QStringLiteral("配置上传项目..."), this);
    items->setObjectName(QStringLiteral("1018"));
    connect(items, &QPushButton::clicked, this, [this] { m_app.RunUploadDialog(nullptr); });

    QDialogButtonBox *box = OkCancelBox(this);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(items);
    layout->addWidget(box);
}

void CConfigDlg::Apply()
{
    // Port, parity and stop bits are stored as list positions, the other two as the numbers shown.
    // toInt gives 0 for text that is no number, such as an empty box.
    m_app.m_nPort = m_port->currentIndex();
    m_app.m_nBaud = m_baud->currentText().toInt();
    m_app.m_nDataBits = m_dataBits->currentText().toInt();
    m_app.m_nParity = m_parity->currentIndex();
    m_app.m_nStopBits = m_stopBits->currentIndex();
}

} // namespace Mervik
