#pragma once

#include <QRect>
#include <QWidget>

class CFlatView;
class CHemraDoc;
class CHoleGrid;

// The table layout of the test screen: the tray picture (id 0xE900) at the right and the
// position table (0xE901) filling the rest. Draws nothing itself and ignores hints.
class CTestGridView : public QWidget
{
    Q_OBJECT

public:
    explicit CTestGridView(QWidget *parent = nullptr, CHemraDoc *doc = nullptr);

    // The tray picture's and the table's boxes for a client of cx by cy: the picture is
    // as wide as its full width, plus a vertical scroll bar and 1 when it is taller than cy.
    static void ComputeLayout(int cx, int cy, QSize pictureSize, int scrollBarWidth, QRect *tray, QRect *table);

    CFlatView *Tray() const { return m_tray; }
    CHoleGrid *Table() const { return m_table; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    CFlatView *m_tray = nullptr;
    CHoleGrid *m_table = nullptr;
};
