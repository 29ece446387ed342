/*
 * Keeps a flat tree of queued positions in step with the document's run queue and turns clicks and
 * drags into changes of that queue. The document owns the order: a tool bar command or a completed
 * drag calls into it, and UpdateItem reads the queue back to make, place or remove an item.
 * Document notices reach the same UpdateItem through OnUpdate. A drag is armed by the press and
 * runs once past the start distance; EndDrag is the one way out of a running drag, whether it
 * drops or gives up.
 */
#include "screens/CItemListView.h"

#include "document/CHemraDoc.h"
#include "screens/ScreenPictures.h"
#include "widgets/ViewFactory.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolBar>

namespace {

// In pixels; the style sheet and the size hint of the items both take it, so the two agree.
constexpr int kItemHeight = 20;
const QColor kDropHighlight(49, 106, 197);

} // namespace

CItemListView::CItemListView(QWidget *parent, CHemraDoc *doc)
    : QTreeWidget(parent), m_doc(doc ? doc : CHemraDoc::instance())
{
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(false);
    setIndentation(10);
    setIconSize(QSize(26, 16));
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setAllColumnsShowFocus(true);   // full-row select
    setMouseTracking(true);         // track select
    setDragEnabled(false);          // the drag below is the tree's own
    setFrameShape(QFrame::StyledPanel);
    setStyleSheet(QStringLiteral("QTreeView::item { height: %1px; }").arg(kItemHeight));

    m_toolBar = ViewFactory::MakeViewToolBar(this);
    const struct
    {
        int id;
        int image;
        const char *text;
    } buttons[] = {{ID_MOVE_UP, 0, "向上"}, {ID_MOVE_DOWN, 1, "向下"}, {0, -1, nullptr}, {ID_DELETE, 2, "删除"}};
    for (const auto &b : buttons) {
        if (!b.text) {
            m_toolBar->addSeparator();
            continue;
        }
        QAction *action = m_toolBar->addAction(ScreenPictures::Cell(ScreenPictures::kQueueToolBar, b.image, 16),
                                               QString::fromUtf8(b.text));
        action->setData(b.id);
        action->setToolTip(QString::fromUtf8(b.text));
        // The id is copied into the lambda because the button array is gone once the constructor
        // returns.
        connect(action, &QAction::triggered, this, [this, id = b.id] { OnCommand(id); });
    }

    if (m_doc)
        m_doc->AddView(this);
}

CItemListView::~CItemListView()
{
    // m_doc is a QPointer, so it reads null here if the document was destroyed first.
    if (m_doc)
        m_doc->RemoveView(this);
}

QAction *CItemListView::ToolAction(int id) const
{
    for (QAction *action : m_toolBar->actions())
        if (action->data().toInt() == id)
            return action;
    return nullptr;
}

void CItemListView::OnInitialUpdate()
{
    if (!m_doc)
        return;
    // Going in queue order lets UpdateItem find the predecessor of each entry already in the tree.
    for (int i = 0; i < m_doc->queue.GetSize(); ++i)
        UpdateItem(int(m_doc->queue[i]));
}

int CItemListView::PositionOf(const QTreeWidgetItem *item)
{
    return item ? item->data(0, Qt::UserRole).toInt() : -1;
}

QTreeWidgetItem *CItemListView::FindItem(int p) const
{
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (PositionOf(topLevelItem(i)) == p)
            return topLevelItem(i);
    return nullptr;
}

void CItemListView::ItemText(QTreeWidgetItem *item, int p) const
{
    const CHole *hole = m_doc->GetHole(p);
    const int kind = hole ? SampleKind(hole->nCode) : 0;
    // Positions count from 0 but show from 1: p = 4 with sample number 123 reads "孔05 (123)".
    item->setText(0, QString::asprintf("孔%02d (%d)", p + 1, hole ? hole->nSerial : 0));
    item->setIcon(0, ScreenPictures::Cell(ScreenPictures::kQueueKinds, kind == 0 ? 0 : 1, 26));
    // The stored position is the item's identity: FindItem and the drag go by it, since row and
    // text change.
    item->setData(0, Qt::UserRole, p);
    item->setSizeHint(0, QSize(-1, kItemHeight));
}

// Safe to call repeatedly for the same position: an item already in place just gets its text and
// picture renewed.
void CItemListView::UpdateItem(int p)
{
    if (!m_doc)
        return;
    CHole *hole = m_doc->GetHole(p);
    const int n = m_doc->queue.Find(quint32(p));
    QTreeWidgetItem *item = FindItem(p);
    if (!hole || hole->nState == 0 || hole->nState == 6 || n < 0) {
        // The highlight is a plain pointer, so it must be dropped before the item is deleted, or
        // SetDropHighlight would later write to freed memory.
        if (item == m_dropHighlight)
            m_dropHighlight = nullptr;
        delete item;
        return;
    }
    // The item goes first for n = 0, else right after the item now at index n - 1.
    QTreeWidgetItem *after = n == 0 || topLevelItemCount() == 0
                                 ? nullptr
                                 : topLevelItem(std::min(n - 1, topLevelItemCount() - 1));
    // A null anchor gives row 0. The row is worked out at the time of the call because taking an
    // item out shifts the rows below it. The anchor is clamped to the last item, as the tree can
    // be shorter than the queue: n = 3 with two items anchors on row 1 and inserts at row 2.
    auto placeAfter = [this](QTreeWidgetItem *anchor) { return anchor ? indexOfTopLevelItem(anchor) + 1 : 0; };
    if (!item) {
        item = new QTreeWidgetItem;
        insertTopLevelItem(placeAfter(after), item);
    } else if (after != item && indexOfTopLevelItem(item) != placeAfter(after)) {
        // Taking an item out of the tree loses its selection and current state, and the tool bar
        // commands need both, so they are saved and put back.
        const bool selected = item->isSelected();
        const bool current = currentItem() == item;
        takeTopLevelItem(indexOfTopLevelItem(item));
        insertTopLevelItem(placeAfter(after), item);
        item->setSelected(selected);
        if (current)
            setCurrentItem(item);
    }
    ItemText(item, p);
}

void CItemListView::MoveItem(int p, int k)
{
    if (!m_doc)
        return;
    // The returned index is where p now stands; a negative one leaves the tree as it is.
    const int index = m_doc->MoveInQueue(p, k);
    if (index < 0)
        return;
    QTreeWidgetItem *item = FindItem(p);
    if (item && topLevelItem(index) == item)
        return;
    // With the old item gone, UpdateItem takes its insert path and makes a new one at the queue's
    // place. The new item is made current so that repeated clicks on up or down keep moving the
    // same position.
    delete item;
    UpdateItem(p);
    if (QTreeWidgetItem *moved = FindItem(p))
        setCurrentItem(moved);
}

void CItemListView::OnUpdate(IDocumentView *, int hint, void *payload)
{
    switch (hint) {
    case CHemraDoc::HINT_POSITION_STATE:
    case CHemraDoc::HINT_SERIAL_CHANGED:
        // Both hints carry a position and both can change the item: the state decides whether it
        // stays, the sample number is part of its text.
        UpdateItem(PayloadIndex(payload));
        break;
    default:
        break;
    }
}

bool CItemListView::OnCommand(int id)
{
    if (id != ID_MOVE_UP && id != ID_MOVE_DOWN && id != ID_DELETE)
        return false;
    QTreeWidgetItem *item = currentItem();
    // True means the command belongs here, even when no selected item lets it act.
    if (!item || !item->isSelected() || !m_doc)
        return true;
    const int p = PositionOf(item);
    const int index = indexOfTopLevelItem(item);
    switch (id) {
    case ID_MOVE_UP:
        if (index - 1 >= 0)
            MoveItem(p, index - 1);
        break;
    case ID_MOVE_DOWN:
        // Before the entry after the next one.
        MoveItem(p, index + 2);
        break;
    case ID_DELETE:
        m_doc->CancelTest(p);
        break;
    }
    return true;
}

bool CItemListView::OnUpdateCommand(int id, CommandState &state)
{
    if (id != ID_MOVE_UP && id != ID_MOVE_DOWN && id != ID_DELETE)
        return false;
    // Enabled regardless of selection; OnCommand checks that when the command runs.
    state.enabled = true;
    return true;
}

bool CItemListView::IsWaiting(int p) const
{
    const CHole *hole = m_doc ? m_doc->GetHole(p) : nullptr;
    return hole && hole->nState == 1;
}

// ---- the drag ----------------------------------------------------------------------

void CItemListView::mousePressEvent(QMouseEvent *event)
{
    // The base class goes first so that the press still selects the item. A second button pressed
    // during a drag must not arm another one.
    QTreeWidget::mousePressEvent(event);
    if (m_dragging)
        return;
    QTreeWidgetItem *item = itemAt(event->position().toPoint());
    m_armed = false;
    if ((event->button() == Qt::LeftButton || event->button() == Qt::RightButton) && item
        && IsWaiting(PositionOf(item))) {
        m_armed = true;
        m_dragButton = event->button();
        m_dragPosition = PositionOf(item);
        m_pressPos = event->position().toPoint();
    }
}

void CItemListView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    // The distance is the sum of both axes: with a start distance of 10, moving 6 across and 4
    // down is enough. A shorter move stays an ordinary click.
    if (m_armed && !m_dragging && (event->buttons() & m_dragButton)
        && (pos - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
        m_dragging = true;
        m_lastMovePos = pos;
        viewport()->grabMouse(Qt::DragMoveCursor);
    }
    if (!m_dragging) {
        QTreeWidget::mouseMoveEvent(event);
        return;
    }
    // A running drag keeps its moves from the base class, which would otherwise track and select
    // items under the mouse.
    m_lastMovePos = pos;
    QTreeWidgetItem *item = itemAt(pos);
    SetDropHighlight(item && IsWaiting(PositionOf(item)) ? item : nullptr);
}

void CItemListView::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_dragging) {
        // The drop uses the last move's point, the one the highlight was worked out from.
        EndDrag(true, m_lastMovePos);
        return;
    }
    m_armed = false;
    QTreeWidget::mouseReleaseEvent(event);
}

void CItemListView::focusOutEvent(QFocusEvent *event)
{
    // The grab is lost with the focus (another window, a popup): the drag ends, nothing moves.
    if (m_dragging)
        EndDrag(false, QPoint());
    QTreeWidget::focusOutEvent(event);
}

void CItemListView::keyPressEvent(QKeyEvent *event)
{
    if (m_dragging && event->key() == Qt::Key_Escape) {
        // Escape is used up by the drag and goes no further.
        EndDrag(false, QPoint());
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

bool CItemListView::event(QEvent *event)
{
    if (m_dragging && (event->type() == QEvent::WindowDeactivate || event->type() == QEvent::Hide))
        EndDrag(false, QPoint());
    return QTreeWidget::event(event);
}

void CItemListView::SetDropHighlight(QTreeWidgetItem *item)
{
    if (m_dropHighlight == item)
        return;
    if (m_dropHighlight) {
        m_dropHighlight->setBackground(0, QBrush());
        m_dropHighlight->setForeground(0, QBrush());
    }
    m_dropHighlight = item;
    if (item) {
        item->setBackground(0, kDropHighlight);
        item->setForeground(0, Qt::white);
    }
}

void CItemListView::EndDrag(bool drop, const QPoint &pos)
{
    // The drag state is cleared before anything else happens, so a focus or hide event arriving
    // meanwhile finds no drag to end. The highlight goes too, because MoveItem may delete the item
    // it points at.
    const int p = m_dragPosition;
    m_dragging = false;
    m_armed = false;
    m_dragPosition = -1;
    SetDropHighlight(nullptr);
    if (QWidget::mouseGrabber() == viewport())
        viewport()->releaseMouse();
    if (!drop || !m_doc)
        return;
    int target = -1;
    if (QTreeWidgetItem *item = itemAt(pos)) {
        target = indexOfTopLevelItem(item);
    } else {
        // Below the last item: the end of the queue; anywhere else nothing.
        const int count = topLevelItemCount();
        // For three unscrolled rows of 20 pixels the bottom is 59, so a drop at y = 60 gives the
        // queue size, which means append. An empty tree gives -1.
        const int bottom = count ? visualItemRect(topLevelItem(count - 1)).bottom() : -1;
        if (pos.y() > bottom && viewport()->rect().contains(pos))
            target = m_doc->queue.GetSize();
    }
    if (target < 0 || target > m_doc->queue.GetSize())
        return;
    // The position may have left the queue while it was dragged; then there is nothing to move.
    if (m_doc->queue.Find(quint32(p)) >= 0)
        MoveItem(p, target);
}
