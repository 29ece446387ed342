#pragma once

#include "model/CShearRateSet.h"

#include <QDialog>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// "切变率": adds, changes and deletes the reference shear rates of Data.mdb. Every change
// is written at once; the dialog has no result.
class CSetShearRateDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 186;
    static constexpr int IDC_LIST = 1020;
    static constexpr int IDC_CHANGE = 1022;
    static constexpr int IDC_DELETE = 1021;
    static constexpr int IDC_ADD = 1019;

    explicit CSetShearRateDlg(Database *db, QWidget *parent = nullptr);

    QTreeWidget *list() const { return m_list; }

    void OnChange();
    void OnDelete();
    void OnAdd();
    // The end of editing a row's label (not cancelled); true accepts the new label.
    bool OnEndLabelEdit(QTreeWidgetItem *item, const QString &text);

private:
    // Another row (not exceptId) already holds that rate, compared as floats.
    bool RateExists(float rate, qint32 exceptId);

    CShearRateSet m_set;
    QTreeWidget *m_list = nullptr;
};
