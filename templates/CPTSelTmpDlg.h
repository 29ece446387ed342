#pragma once

#include <QDialog>
#include <QStringList>

class QComboBox;

// Dialog 164, "选择报告样式": the template names in a drop-down list, the current default
// preselected.
class CPTSelTmpDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 164;
    static constexpr int IDC_STYLE = 1071;

    CPTSelTmpDlg(const QStringList &names, const QString &current, QWidget *parent = nullptr);

    QComboBox *styleCombo() const { return m_combo; }
    // The selected name after OK; empty when none was selected.
    QString strName;

public slots:
    void accept() override;

private:
    QComboBox *m_combo = nullptr;
};
