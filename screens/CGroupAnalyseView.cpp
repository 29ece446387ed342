/*
 * Shows a record's analysis text in one editor that fills the view, and writes it back when the
 * user has changed it. Fill loads the text and clears the document's modified flag. Focus loss,
 * deactivation and CommitEdit all lead to SaveText, which relies on that flag to tell typed text
 * from loaded text.
 */
#include "screens/CGroupAnalyseView.h"

#include "model/CHemraRecordset.h"
#include "platform/DaoException.h"
#include "widgets/ViewFactory.h"

#include <QEvent>
#include <QPlainTextEdit>

CGroupAnalyseView::CGroupAnalyseView(QWidget *parent) : CGroupView(parent)
{
    EnableEdit(false);
    m_edit = new QPlainTextEdit(this);
    ViewFactory::SetId(m_edit, kEditId);
    m_edit->setObjectName(QStringLiteral("analysis"));
    m_edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab types a tab character instead of leaving the box, so it does not cause a save.
    m_edit->setTabChangesFocus(false);
    // Focus events go to the box and not to this view, so the filter is what lets eventFilter see
    // the box lose focus.
    m_edit->installEventFilter(this);
}

CGroupAnalyseView::~CGroupAnalyseView() = default;

void CGroupAnalyseView::Fill(CHemraRecordset *record, const QStringList &)
{
    m_pRecord = record;
    QString text;
    if (IsRecordUsable()) {
        try {
            text = m_pRecord->BuildAnalysisText();
        } catch (const DaoException &e) {
            qCDebug(lcRecordViews) << "analysis not shown:" << e.message();
        }
    }
    m_edit->setPlainText(text);
    // Loaded text must count as unchanged, otherwise the next focus loss would store a composed
    // analysis, or Null after a failed load.
    m_edit->document()->setModified(false);
}

void CGroupAnalyseView::BeginEdit()
{
    m_edit->setFocus();
}

void CGroupAnalyseView::SaveText()
{
    if (!m_edit->document()->isModified() || !IsRecordUsable())
        return;
    try {
        const QString text = m_edit->toPlainText().trimmed();
        m_pRecord->Edit();
        // The text is already trimmed, so one of only blanks and line breaks is stored as Null
        // too.
        if (text.isEmpty())
            m_pRecord->SetFieldValueNull(QStringLiteral("结果分析"));
        else
            m_pRecord->SetFieldValue(QStringLiteral("结果分析"), DaoValue::memo(text));
        m_pRecord->Update();
        // Reached only when Update did not throw, so a failed write leaves the flag set.
        m_edit->document()->setModified(false);
    } catch (const DaoException &e) {
        qCWarning(lcRecordViews) << "analysis not stored:" << e.message();
        if (m_pRecord->GetEditMode() != Recordset::dbEditNone)
            m_pRecord->CancelUpdate();
    }
}

void CGroupAnalyseView::OnActivateView(bool activate)
{
    if (!activate)
        SaveText();
    CGroupView::OnActivateView(activate);
}

bool CGroupAnalyseView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit && event->type() == QEvent::FocusOut)
        SaveText();
    // The event is passed on, so the box still handles its own focus loss.
    return CGroupView::eventFilter(watched, event);
}

void CGroupAnalyseView::changeEvent(QEvent *event)
{
    // The box shows the view's font.
    if (event->type() == QEvent::FontChange)
        m_edit->setFont(font());
    CGroupView::changeEvent(event);
}

void CGroupAnalyseView::paintEvent(QPaintEvent *)
{
    // The box covers the view.
}

void CGroupAnalyseView::resizeEvent(QResizeEvent *event)
{
    CGroupView::resizeEvent(event);
    m_edit->setGeometry(rect());
}

void CGroupAnalyseView::showEvent(QShowEvent *event)
{
    CCustomStringView::showEvent(event);
    m_edit->setGeometry(rect());
    BeginEdit();
}
