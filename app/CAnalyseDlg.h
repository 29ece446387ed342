#pragma once

#include <QDialog>

class QLineEdit;

// "分析结果": the conclusion phrases of the automatic analysis text. OK puts the edits
// into the shared phrase list (the caller then stores it); Cancel leaves the list alone.
class CAnalyseDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 226;
    static constexpr int IDC_RESTORE = 1087;

    explicit CAnalyseDlg(QWidget *parent = nullptr);

    // The edit of a control id (1015 ... 1023).
    QLineEdit *edit(int id) const;
    // "恢复默认": the stored phrases are switched off at once and the built-ins shown.
    void OnRestoreDefaults();

public slots:
    void accept() override;

private:
    void ShowPhrases();
};
