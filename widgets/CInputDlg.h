#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;

// The one-value input dialog: a prompt and a text. The value is put into the edit when
// the dialog is made and read back on OK.
class CInputDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 144;
    static constexpr int IDC_PROMPT = 1024;
    static constexpr int IDC_VALUE = 1015;

    explicit CInputDlg(const QString &value = QString(),
                       const QString &prompt = QStringLiteral("请输入一个值:"),
                       QWidget *parent = nullptr);

    QLineEdit *valueEdit() const { return m_edit; }

    QString strValue;
    QString strPrompt;

public slots:
    void accept() override;

private:
    QLabel *m_prompt = nullptr;
    QLineEdit *m_edit = nullptr;
};
