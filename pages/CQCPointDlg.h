#pragma once

#include <QDialog>

class QLineEdit;

// "修改/删除": one control result's value; "更改" ends with OK and the value typed,
// "删除" ends with 3.
class CQCPointDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 112;
    static constexpr int IDC_VALUE = 1274;
    static constexpr int IDC_DELETE = 1021;
    static constexpr int kDeleted = 3;

    explicit CQCPointDlg(float value, QWidget *parent = nullptr);

    float m_value = 0.0f;
    QLineEdit *ValueEdit() const { return m_edit; }

public slots:
    void accept() override;

private:
    QLineEdit *m_edit = nullptr;
};
