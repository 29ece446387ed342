#pragma once

#include "platform/DaoValue.h"

#include <QDate>
#include <QDialog>

class QDateEdit;
class QLabel;

// The day or month list report's dates (dialog 196 "报表选择"): a day report asks for one
// day, a month report for a range that starts a month back. OK builds the selection.
class CReportDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 196;
    static constexpr int IDC_FROM = 1024;
    static constexpr int IDC_TO = 1025;
    static constexpr int IDC_TO_LABEL = 1084;

    // kind: the command that opened it (32878 day, 32879 month); today: the dialog's day.
    explicit CReportDlg(int kind, QWidget *parent = nullptr, QDate today = QDate::currentDate());

    QDateEdit *FromPicker() const { return m_from; }
    QDateEdit *ToPicker() const { return m_to; }
    int Kind() const { return m_kind; }
    QDate From() const { return m_fromDate; }
    QDate To() const { return m_toDate; }
    // The selection and its values, built by OK.
    QString Query() const { return m_query; }
    QList<DaoValue> Params() const { return m_params; }

    // The month report's first day: the same day a month before, or that month's last day.
    static QDate MonthBack(QDate day);

public slots:
    void accept() override;

private:
    int m_kind;
    QDate m_fromDate;
    QDate m_toDate;
    QString m_query;
    QList<DaoValue> m_params;
    QDateEdit *m_from;
    QDateEdit *m_to;
};
