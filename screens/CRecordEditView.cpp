#include "screens/CRecordEditView.h"

#include "document/CHemraDoc.h"
#include "screens/CEditGrid.h"
#include "screens/IScreenHost.h"
#include "screens/RecordViewHelpers.h"
#include "widgets/ViewFactory.h"

#include <QShowEvent>

CRecordEditView::CRecordEditView(QWidget *parent, CHemraDoc *doc)
    : QWidget(parent), m_doc(doc ? doc : ScreenHost::Document())
{
    m_grid = new CEditGrid(this, m_doc);
    ViewFactory::SetId(m_grid, kGridId);
    connect(m_grid, &CEditGrid::recordEdited, this, &CRecordEditView::OnRecordEdited);
    if (m_doc)
        m_doc->AddView(this);
}

CRecordEditView::~CRecordEditView()
{
    if (m_doc)
        m_doc->RemoveView(this);
}

void CRecordEditView::resizeEvent(QResizeEvent *)
{
    m_grid->setGeometry(rect());
}

void CRecordEditView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The frame makes its views before the document picks its current position: the
    // lines show what holds when the screen appears.
    if (!event->spontaneous())
        m_grid->Refresh();
}

void CRecordEditView::OnInitialUpdate()
{
    if (m_doc)
        m_record = m_doc->bQueryView ? m_doc->pQuery.get() : m_doc->pCurrent.get();
    m_grid->SetRecord(m_record);
}

void CRecordEditView::OnUpdate(IDocumentView *, int hint, void *)
{
    if (!m_doc)
        return;
    if (m_doc->bQueryView) {
        // The query recordset this view shows is gone.
        if (hint == CHemraDoc::HINT_QUERY_REPLACED) {
            m_record = nullptr;
            m_grid->BindRecord(nullptr);
            m_grid->Refresh();
        }
        return;
    }
    switch (hint) {
    case CHemraDoc::HINT_RECORD_CLOSING:
        // The document deletes the record next; the new one follows with hint 3. An
        // edit under way still belongs to the closing record.
        m_grid->CloseRecord();
        m_record = nullptr;
        break;
    case CHemraDoc::HINT_CURRENT_RECORD:
        m_record = m_doc->pCurrent.get();
        m_grid->BindRecord(m_record);
        m_grid->Refresh();
        break;
    default:
        break;
    }
}

void CRecordEditView::OnRecordEdited()
{
    if (m_doc)
        m_doc->OnCurrentRecordEdited(this, m_record);
}

bool CRecordEditView::OnCommand(int id)
{
    if (id != ID_FILE_PRINT)
        return false;
    if (RecordViews::IsUsable(m_record)) {
        if (IScreenHost *host = ScreenHost::Get())
            host->PrintRecords(m_record, true);
    }
    return true;
}

bool CRecordEditView::OnUpdateCommand(int id, CommandState &state)
{
    if (id != ID_FILE_PRINT)
        return false;
    state.enabled = RecordViews::IsUsable(m_record);
    return true;
}
