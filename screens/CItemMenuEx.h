#pragma once

#include <QImage>
#include <QMenu>

class CHemraDoc;

// The position menu: five owner-drawn commands for one position (queue a whole-blood or
// plasma test, batch entry, cancel, batch cancel), each item a strip of the menu pictures
// 147 (normal) and 253 (highlighted), 100 x 29 pixels. On models without a cone-plate cell
// item 100 is left out. Showing the menu (Track) is apart from running its command
// (RunPositionCommand).
class CItemMenuEx : public QMenu
{
    Q_OBJECT

public:
    explicit CItemMenuEx(QWidget *parent = nullptr);
    ~CItemMenuEx() override;

    // Loads the pictures and appends the items for the current model. False when the
    // pictures could not be had.
    bool Build();
    // Shows the menu at the global point and waits for a choice: the command id, or 0
    // when the menu was dismissed.
    unsigned Track(const QPoint &globalPos);

    // The row of the position-command table an action stands for (-1: none).
    static int RowOf(const QAction *action);
    QAction *ActionFor(unsigned id) const;
    int ItemWidth() const { return m_itemWidth; }
    int ItemHeight() const { return m_itemHeight; }

    // Runs the command id for position p (0-based) on the document; shift: Shift was held
    // (a plasma test then goes to the cone-plate cell). 0 does nothing.
    static void RunPositionCommand(CHemraDoc &doc, int p, unsigned id, bool shift);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_normal;
    QImage m_selected;
    int m_itemWidth = 0;
    int m_itemHeight = 0;
};
