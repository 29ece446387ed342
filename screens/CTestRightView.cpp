/*
 * Makes the record editor once through the view factory and refits it whenever the pane is
 * resized.
 */
#include "screens/CTestRightView.h"

#include "widgets/ViewFactory.h"

CTestRightView::CTestRightView(QWidget *parent) : QWidget(parent)
{
    m_editor = ViewFactory::Create(QStringLiteral("CRecordEditView"), this, ViewFactory::kFirstPaneId);
}

void CTestRightView::resizeEvent(QResizeEvent *)
{
    if (m_editor)
        m_editor->setGeometry(rect());
}
