#pragma once

#include "document/IDocumentView.h"
#include "platform/ICommandTarget.h"
#include "platform/Recordset.h"

#include <QList>
#include <QPointer>
#include <QTableView>
#include <array>
#include <vector>

class CHemraDoc;
class CHemraRecordset;
class QueryResultModel;

// The records the last search found, one row a record with its "日期", "序号" and "姓名";
// each row keeps the record's bookmark in the document's query recordset, and every command
// moves the recordset there first. Selecting a row shows its record in the tabbed record
// editor. GUI thread only.
class CQueryResultView : public QTableView, public IDocumentView, public ICommandTarget
{
    Q_OBJECT

public:
    static constexpr int ID_PRINT = 57607;
    static constexpr int ID_DELETE = 32853;
    static constexpr int ID_VERIFY = 32893;
    static constexpr int ID_UPLOAD = 32871;
    static constexpr int ID_EXPORT = 32890;
    static constexpr int ID_REPEATABILITY = 32856;
    static constexpr int ID_RAW_WHOLE_BLOOD = 32854;
    static constexpr int ID_RAW_PLASMA = 32855;
    static constexpr int kPrivilegedLevel = 1000;

    explicit CQueryResultView(QWidget *parent = nullptr, CHemraDoc *doc = nullptr);
    ~CQueryResultView() override;

    void OnUpdate(IDocumentView *sender, int hint, void *payload) override;
    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, CommandState &state) override;

    int RowCount() const;
    QString CellText(int row, int column) const;
    Recordset::Bookmark RowBookmark(int row) const;
    // Selected rows from the top of the list to the bottom.
    QList<int> SelectedRows() const;
    // The query recordset exists, is open and holds a row.
    bool IsQueryUsable() const;

    void Refill();
    void Clear();
    // Hint 12: the focused row moves by step when the new row lies within the list.
    void StepRecord(int step);
    // Column-header click: ascending by the clicked column's field.
    void SortByColumn(int column);
    // The order of the rows (their bookmarks in the query) ascending by the field, equal
    // values keeping their order: indices into rows. Raises DaoException.
    static std::vector<int> SortOrder(const CHemraRecordset &query, const QString &field,
                                      const QList<Recordset::Bookmark> &rows);
    // Deletes the selected records, asking first unless told not to.
    void DeleteSelected(bool ask);
    void PrintSelected();
    void VerifySelected();
    void UploadSelected();
    void ExportRecord();
    void Repeatability();
    // The whole-blood (32854) or plasma (32855) raw curve of the current record.
    void ShowRawData(int command);
    // The context menu of the operator's level, with each command's state.
    QMenu *BuildContextMenu();

    // The repeatability text of whole-blood models (c0, c1).
    static QString RepeatabilityText(const QList<std::array<float, 2>> &models);
    // The raw-data window's text of a curve (x time, y shear rate).
    static QString RawDataText(const QList<QPointF> &points);

signals:
    // The number of rows changed (the container's count strip follows).
    void countChanged(int rows);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    CHemraRecordset *Query() const;
    bool MoveTo(int row);
    // Takes the rows marked gone out of the list at once.
    void RemoveRows(const std::vector<bool> &gone);
    void ShowQueryRecord();
    void OnCurrentRowChanged(const QModelIndex &current);
    // Runs visit on each selected row in list order with the recordset moved there, then
    // restores the recordset's position.
    template <class Visit>
    void VisitSelected(Visit visit);

    QPointer<CHemraDoc> m_doc;
    QueryResultModel *m_model;
};
