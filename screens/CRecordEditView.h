#pragma once

#include "document/IDocumentView.h"
#include "platform/ICommandTarget.h"

#include <QPointer>
#include <QWidget>

class CEditGrid;
class CHemraDoc;
class CHemraRecordset;

// The record editor of the graphic test screen's right pane: the property grid (child id
// 104) of the document's current record, or of its query record while the document's
// query-view flag is set. Edits in the grid reach the document, which moves a changed
// sample number into the current position and tells the other views.
class CRecordEditView : public QWidget, public IDocumentView, public ICommandTarget
{
    Q_OBJECT

public:
    static constexpr int kGridId = 104;
    static constexpr int ID_FILE_PRINT = 57607;

    // Registers with the document (the run's one when none is given).
    explicit CRecordEditView(QWidget *parent = nullptr, CHemraDoc *doc = nullptr);
    ~CRecordEditView() override;

    CEditGrid *Grid() const { return m_grid; }
    CHemraRecordset *Record() const { return m_record; }

    void OnUpdate(IDocumentView *sender, int hint, void *payload) override;
    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, CommandState &state) override;

public slots:
    void OnInitialUpdate();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void OnRecordEdited();

    QPointer<CHemraDoc> m_doc;
    CHemraRecordset *m_record = nullptr;
    CEditGrid *m_grid = nullptr;
};
