#pragma once

#include "document/IDocumentView.h"
#include "pages/QcChartLayout.h"
#include "platform/ICommandTarget.h"

#include <QAbstractScrollArea>
#include <QPointer>

class CHemraDoc;
class QPaintDevice;
class QPainter;
class QPrinter;

// The control chart of the quality-control screen: one column a day of the display range
// with the selection's results plotted as standard scores against the target (lines at
// the mean and at ±1, ±2 and ±3 SD), and below it the data list of the same results.
// Results more than 2 SD away are red. The mouse stretches the range (drag in the chart)
// and opens a listed result for change or deletion (CQCPointDlg); it prints with 57607.
class CQCView : public QAbstractScrollArea, public IDocumentView, public ICommandTarget
{
    Q_OBJECT

public:
    static constexpr int ID_FILE_PRINT = 57607;

    // doc null: the run's document; today invalid: the current date.
    explicit CQCView(QWidget *parent = nullptr, CHemraDoc *doc = nullptr, QDate today = QDate());
    ~CQCView() override;

    void OnUpdate(IDocumentView *sender, int hint, void *payload) override;
    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, CommandState &state) override;

    // Prints the chart on the printer as it is set up (10 mm margins).
    void Print(QPrinter &printer);
    // Draws the chart into a painter of any device, laid out for area (no highlight).
    void DrawOn(QPainter &painter, const QRect &area);

    const QcChart::Layout &CurrentLayout() const { return m_layout; }
    const QcChart::Range &CurrentRange() const { return m_range; }
    QPoint HighlightedCell() const { return QPoint(m_hiColumn, m_hiRow); }

public slots:
    void OnInitialUpdate();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    const QCSelection *Selection() const;
    QcChart::Layout LayOutFor(const QPaintDevice *device, const QRect &area) const;
    void LayOut();
    void SetScrollBars();
    void RangeChanged(bool tell);
    void Draw(QPainter &painter, const QcChart::Layout &layout, const QPaintDevice *device, bool screen) const;
    void OpenResult(int index);
    QPoint Logical(QPoint viewportPoint) const;

    QPointer<CHemraDoc> m_doc;
    QDate m_today;
    QcChart::Range m_range;
    QcChart::Layout m_layout;
    int m_hiRow = -1, m_hiColumn = -1;
    bool m_dragging = false;
    int m_dragSpan = 0;
    QPoint m_dragPos;
    bool m_settingBars = false;
};
