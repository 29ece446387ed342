#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;

namespace Nolbe {

// "ODBC配置": the target database file and the automatic update.
class CConfigDlg : public QDialog
{
public:
    CConfigDlg(const QString &target, bool refresh, QWidget *parent);

    QString Target() const;
    bool Refresh() const;
    // The file-open dialog over the edit's text; the chosen path replaces it.
    void Browse();

    QLineEdit *m_target;
    QCheckBox *m_refresh;
};

} // namespace Nolbe
