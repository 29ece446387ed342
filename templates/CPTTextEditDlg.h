#pragma once

#include <QDialog>

class QPlainTextEdit;

// The text of a static text object (dialog 162). Enter closes it with OK; Ctrl+Enter
// starts a new line.
class CPTTextEditDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 162;
    static constexpr int IDC_TEXT = 1015;
    static constexpr int IDC_HINT = 1024;

    explicit CPTTextEditDlg(QWidget *parent = nullptr);

    QString m_strText;

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPlainTextEdit *m_edit;
};
