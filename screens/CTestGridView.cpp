/*
 * Places a tray picture and a table side by side without a splitter. Each resize recomputes both
 * boxes from the client size and the picture's full size.
 */
#include "screens/CTestGridView.h"

#include "screens/CFlatView.h"
#include "screens/CHoleGrid.h"
#include "widgets/ViewFactory.h"

#include <QStyle>

CTestGridView::CTestGridView(QWidget *parent, CHemraDoc *doc) : QWidget(parent)
{
    m_tray = new CFlatView(this, doc);
    ViewFactory::SetId(m_tray, ViewFactory::kFirstPaneId);
    m_table = new CHoleGrid(this, doc);
    ViewFactory::SetId(m_table, ViewFactory::kFirstPaneId + 1);
}

// The tray is fixed at the right edge and the table takes the rest. In a client of 1000 by 600, a
// picture of 300 by 700 with a 17 pixel scroll bar needs 318, so the tray starts at x = 682 and
// the table is 682 wide. A picture exactly as high as the client gets no scroll bar room.
void CTestGridView::ComputeLayout(int cx, int cy, QSize pictureSize, int scrollBarWidth, QRect *tray, QRect *table)
{
    int w = pictureSize.width();
    if (pictureSize.height() > cy)
        w += scrollBarWidth + 1;
    *tray = QRect(cx - w, 0, w, cy);
    *table = QRect(0, 0, cx - w, cy);
}

void CTestGridView::resizeEvent(QResizeEvent *)
{
    QRect tray, table;
    ComputeLayout(width(), height(), m_tray->FullSize(), style()->pixelMetric(QStyle::PM_ScrollBarExtent), &tray,
                  &table);
    m_tray->setGeometry(tray);
    m_table->setGeometry(table);
}
