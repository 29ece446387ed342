#pragma once

#include "screens/StatisticsReports.h"

#include <QDialog>

class QComboBox;
class QDateEdit;
class QLabel;
class QRadioButton;

// The statistics (dialog 208 "统计"): normal values, sample count or disease, over a date
// interval or all records. "统计" runs the evaluation and closes the dialog whatever its
// outcome. GUI thread only.
class CStaDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 208;
    static constexpr int IDC_NORMAL = 1013;
    static constexpr int IDC_COUNT = 1014;
    static constexpr int IDC_DISEASE = 1078;
    static constexpr int IDC_INTERVAL = 1079;
    static constexpr int IDC_ALL = 1080;
    static constexpr int IDC_FROM = 1024;
    static constexpr int IDC_TO = 1025;
    static constexpr int IDC_GROUP = 1071;
    static constexpr int IDC_GROUP_LABEL = 1066;
    // "Settings"/"GroupIndex": the grouping field's index in the sorted list.
    static inline const QString kGroupIndex = QStringLiteral("GroupIndex");
    static constexpr int kGroupIndexDefault = -1;
    static inline const QString kSamplePage = QStringLiteral("标本量统计.htm");
    static inline const QString kDiseasePage = QStringLiteral("病种统计.htm");

    explicit CStaDlg(QWidget *parent = nullptr, Database *db = nullptr);

    template <class T = QWidget>
    T *Control(int id) const { return findChild<T *>(QString::number(id)); }
    StaInterval Interval() const;
    // Runs the chosen evaluation. The page written, when one was (its path).
    QString Evaluate();
    QString LastPage() const { return m_lastPage; }

public slots:
    void accept() override;

private:
    void UpdateGroupVisibility();
    void RunNormalValues();
    void RunPage(bool disease);

    Database *m_db;
    QString m_lastPage;
};
