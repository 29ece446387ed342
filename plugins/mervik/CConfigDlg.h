#pragma once

#include <QDialog>

class QComboBox;

namespace Mervik {

class CMervikApp;

// "RS232配置": the port, its line settings and the upload items.
class CConfigDlg : public QDialog
{
public:
    CConfigDlg(CMervikApp &app, QWidget *parent);

    // Stores the dialog's values in the application object.
    void Apply();

    QComboBox *m_port;
    QComboBox *m_baud;
    QComboBox *m_dataBits;
    QComboBox *m_parity;
    QComboBox *m_stopBits;

private:
    CMervikApp &m_app;
};

} // namespace Mervik
