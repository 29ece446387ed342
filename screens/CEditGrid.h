#pragma once

#include "screens/RecordViewHelpers.h"
#include "widgets/CPropertyGrid.h"

#include <QPointer>
#include <memory>

class CGridItem;
class CHemraDoc;
class CHemraRecordset;

// The record property grid: one TestData record as item names and values, a category a
// item class ("基本信息", "测试结果", "换算结果", "生化结果", "其它结果", then the other
// classes; "系统" never), each line a CGridItem that writes every committed edit straight
// into the record. The record is not owned; the host rebinds it and calls Refresh, so the
// lines are built once and only their values change. UI thread only.
class CEditGrid : public CPropertyGrid
{
    Q_OBJECT

public:
    static constexpr int WM_RECORD_EDITED = 0x401;
    static constexpr int WM_SET_CURRENT_RECORD = 0x50B;

    // doc null: the run's document.
    explicit CEditGrid(QWidget *parent = nullptr, CHemraDoc *doc = nullptr);
    ~CEditGrid() override;

    // Binds the record (null: none) and builds the grid.
    void SetRecord(CHemraRecordset *record);
    // Only changes the bound record; Refresh shows it. An edit under way for another
    // record is dropped: that record may be gone.
    void BindRecord(CHemraRecordset *record);
    // Stores an edit under way into the bound record and ends it.
    void CommitEdit() { EndEdit(true); }
    // The document replaces its current record next (hint 2): an edit under way is stored
    // for the record and position it was typed for, a record opened or made for it is not
    // handed to the document, and the grid is left without a record.
    void CloseRecord();
    // Ends an edit in place and reloads every line (builds the grid when it is empty).
    void Refresh();
    void Fill();

    // The bound record, or the one made for the edit under way before the document has
    // taken it.
    CHemraRecordset *GetRecord() const;
    CHemraDoc *Document() const;
    // The out-of-range colours, read again at every build and refresh.
    const RecordViews::RangeColours &Colours() const { return m_colours; }
    const QList<QTreeWidgetItem *> &Categories() const { return m_categories; }
    QTreeWidgetItem *Category(const QString &name) const;
    // The line of an item (in any category or group), or null.
    CGridItem *FindItem(const QString &name) const;

    // For the lines. Opens or makes today's record of the current position's sample
    // number for an edit while no record is shown, and hands it to the document; null
    // without a current position.
    CHemraRecordset *CreateRecord();
    // WM_SET_CURRENT_RECORD: the document takes the record once the edit has returned. The
    // queued call owns it, so it is freed if the grid goes first.
    void PostSetCurrentRecord(std::unique_ptr<CHemraRecordset> record);
    // Derives the indices of the record and reloads the "换算结果" lines.
    void RecomputeIndices();
    void ReloadCategory(const QString &name);

    // WM_RECORD_EDITED, raised once after every store: reloads, then tells the parent.
    void OnRecordEdited();

signals:
    // WM_RECORD_EDITED to the parent.
    void recordEdited();

private:
    QTreeWidgetItem *AddCategory(const QString &name);
    void AddClassItems(QTreeWidgetItem *category);
    void OnValueEdited(QTreeWidgetItem *line, const QString &text);
    void OnSetCurrentRecord(std::unique_ptr<CHemraRecordset> record, int closings);

    QPointer<CHemraDoc> m_doc;
    CHemraRecordset *m_record = nullptr;
    CHemraRecordset *m_created = nullptr;    // owned by the queued WM_SET_CURRENT_RECORD
    int m_closings = 0;                      // CloseRecord calls: a hand-over posted before one is dropped
    QList<QTreeWidgetItem *> m_categories;
    RecordViews::RangeColours m_colours;
};
