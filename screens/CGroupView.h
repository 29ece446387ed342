#pragma once

#include "brontil/CCustomStringView.h"
#include "platform/ICommandTarget.h"
#include "screens/RecordViewHelpers.h"

#include "platform/Recordset.h"

#include <QStringList>
#include <optional>

class CHemraRecordset;

// The item-class grid: the test items of one or more item classes for one TestData record
// (name, value, reference range with unit, an out-of-range mark), the whole-blood
// viscosity spread into one row a measured shear rate. Committed edits go straight into
// the record; a changed input of the derived indices recomputes them and the grid reads
// every value again. The tabbed record editor fills it; the chart and analysis pages
// derive from it. The record is not owned and must outlive the binding. UI thread only.
class CGroupView : public CCustomStringView, public ICommandTarget
{
    Q_OBJECT

public:
    // The row kinds, kept as the cell data of column 0.
    enum RowKind { kItemRow = 0, kClassRow = 1, kViscHeaderRow = 2, kViscRow = 3 };
    // Hidden column: the plain range text; its cell data is the row's comparison.
    static constexpr int kRangeCol = 3;
    static constexpr int ID_FILE_PRINT = 57607;

    explicit CGroupView(QWidget *parent = nullptr);
    ~CGroupView() override;

    // Binds the record and rebuilds the grid for the classes (the first names the width
    // section). An open editor is closed without saving. An empty class list throws
    // std::invalid_argument.
    virtual void Fill(CHemraRecordset *record, const QStringList &classes);
    // Focuses the first editable cell and edits it.
    virtual void BeginEdit();
    virtual void ReloadValues();
    virtual void ReloadRanges();
    // Saves the pending edit into the record the grid was filled with, wherever the
    // recordset stands now.
    virtual void CommitEdit();

    CHemraRecordset *Record() const { return m_pRecord; }
    const QStringList &Classes() const { return m_classes; }
    QString GridName() const { return m_strName; }
    int ViscHeaderRow() const { return m_nViscHeader; }
    int ViscRowCount() const { return m_nViscRows; }
    int RowKindOf(int row) const { return int(GetCellData(row, 0)); }
    int ComparisonOf(int row) const { return qint32(GetCellData(row, kRangeCol)); }
    // The profile section of the column widths: the grid name and " ColWidth".
    QString WidthSection() const { return m_strName + QStringLiteral(" ColWidth"); }

    // True when the recordset is closed or stands before the first or after the last row.
    static bool HasNoCurrentRecord(const CHemraRecordset *recordset);

    void OnDrawCell(QPainter *painter, int row, int col, const QRect &inner, unsigned state) override;
    // The class and viscosity header rows.
    bool DrawsAsHeader(int row, int col) const override;
    void OnColWidthChange(int col, int width) override;
    // The width that shows every text of the column whole, at least the default width.
    int ContentWidth(int col) const;
    QWidget *CreateEdit(int row, int col, QRect &rect, unsigned id) override;
    bool OnSave(int row, int col, QString &text) override;

    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, CommandState &state) override;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool IsRecordUsable() const { return RecordViews::IsUsable(m_pRecord); }

    CHemraRecordset *m_pRecord = nullptr;
    // The row of m_pRecord the grid shows; edits go there even after the recordset moved.
    std::optional<Recordset::Bookmark> m_bookmark;
    QString m_strName;
    QStringList m_classes;
    int m_nViscHeader = -1;
    int m_nViscRows = 0;

private:
    int AddRow(int kind, const QStringList &texts);
    void SetComparison(int row, const QString &value);
    bool SaveAtRecord(int row, int col, QString &text);
    bool SaveViscRow(int row, QString &text);
    bool SaveItemRow(int row, QString &text);
    QString ViscUnit() const;

    RecordViews::RangeColours m_colours;
    int m_nRows = 0;   // while filling
    bool m_loadingWidths = false;   // the fill sets the widths: nothing to store
};
