#pragma once

#include "brontil/CCustomStringView.h"

#include <QPair>
#include <QStringList>

// The search form's grid of further criteria: a field name (column 0, chosen from the
// patient items the form does not cover, or typed) and the value it must have (column 1).
// The grid always ends in one empty row. GUI thread only.
class CQueryAdvanceView : public CCustomStringView
{
    Q_OBJECT

public:
    explicit CQueryAdvanceView(QWidget *parent = nullptr);

    // The names offered in column 0: the items of class "基本信息" of Data.mdb in their
    // order, without those the form has boxes for.
    const QStringList &OfferedFields() const { return m_fields; }
    void LoadOfferedFields();
    // One empty row, its first cell focused and being edited.
    void ResetGrid();
    // Commits an open edit, then the rows (field, value) that name a field.
    QList<QPair<QString, QString>> Rows();

    QWidget *CreateEdit(int row, int col, QRect &rect, unsigned id) override;
    bool OnSave(int row, int col, QString &text) override;

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QStringList m_fields;
};
