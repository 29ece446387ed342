#pragma once

#include "document/IDocumentView.h"
#include "platform/ICommandTarget.h"

#include <QPointer>
#include <QTreeWidget>

class CHemraDoc;
class QToolBar;

// The run-queue tree ("任务列表", pane 32771): one item a queued position in states 1 to 5,
// in the order of the run queue, text "孔%02d (%d)", image the test kind. Its tool bar
// (child id 0xE800, which the pane puts above the tree) moves the selected position up or
// down (32773, 32774) or cancels its test (32775); a waiting position can also be dragged
// with either mouse button onto another item, or below the last one.
class CItemListView : public QTreeWidget, public IDocumentView, public ICommandTarget
{
    Q_OBJECT

public:
    static constexpr int ID_MOVE_UP = 32773;
    static constexpr int ID_MOVE_DOWN = 32774;
    static constexpr int ID_DELETE = 32775;

    // Registers with the document (the run's one when none is given).
    explicit CItemListView(QWidget *parent = nullptr, CHemraDoc *doc = nullptr);
    ~CItemListView() override;

    void OnUpdate(IDocumentView *sender, int hint, void *payload) override;
    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, CommandState &state) override;

    QToolBar *ToolBar() const { return m_toolBar; }
    QAction *ToolAction(int id) const;

    // The item of position p, or null; an item's place among the root's children.
    QTreeWidgetItem *FindItem(int p) const;
    static int PositionOf(const QTreeWidgetItem *item);
    // Puts p's item where p stands in the queue, or deletes it when p is not queued.
    void UpdateItem(int p);
    // Moves p before queue index k through the document and follows it with the item.
    void MoveItem(int p, int k);

    // The drag (a state machine on the mouse events): its position, or -1 when none runs;
    // the item the drop would land before.
    int DraggedPosition() const { return m_dragging ? m_dragPosition : -1; }
    QTreeWidgetItem *DropHighlight() const { return m_dropHighlight; }

public slots:
    // Fills the items of the positions queued now (the pane may be made after the queue).
    void OnInitialUpdate();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;

private:
    void ItemText(QTreeWidgetItem *item, int p) const;
    void SetDropHighlight(QTreeWidgetItem *item);
    void EndDrag(bool drop, const QPoint &pos);
    bool IsWaiting(int p) const;

    QPointer<CHemraDoc> m_doc;
    QToolBar *m_toolBar = nullptr;
    // The drag: armed on a press on a waiting item, running once the mouse has moved far
    // enough, with the mouse grabbed.
    bool m_armed = false;
    bool m_dragging = false;
    int m_dragPosition = -1;
    Qt::MouseButton m_dragButton = Qt::NoButton;
    QPoint m_pressPos;
    QPoint m_lastMovePos;
    QTreeWidgetItem *m_dropHighlight = nullptr;
};
