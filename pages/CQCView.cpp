/*
 * Turns the document's current selection into a chart with a result list, and mouse, wheel and
 * scroll bar input into changes of the days shown. m_range holds those days and m_layout the
 * geometry derived from them; RangeChanged() brings layout, scroll bars and picture into line
 * after a change and, if the change began here, tells the other views. Screen, printer and any
 * other painter share Draw(), each with a layout measured for its own device. The selection is
 * borrowed through the document and may be null, so it is checked before use.
 */
#include "pages/CQCView.h"

#include "brontil/SongFont.h"
#include "document/CHemraDoc.h"
#include "pages/CQCPointDlg.h"
#include "pages/IPageHost.h"
#include "pages/QcControls.h"
#include "platform/CPrompter.h"
#include "platform/NumberText.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPrinter>
#include <QScrollBar>
#include <QWheelEvent>
#include <cmath>

namespace {

// Sample of one list entry, measured but not drawn: its width in the chart font goes into each
// layout.
const QString kExtentText = QStringLiteral(" 月/日/年  ####.## ");

// The views' "宋体", resolved alike whichever view asked first.
QFont ChartFont()
{
    return MakeSongFont(9);
}

QFont PixelFont(int height, bool bold = false)
{
    QFont font = MakeSongFont(9);
    // Qt rejects a pixel size of zero or less, hence the lower limit of 1.
    font.setPixelSize(std::max(1, height));
    if (bold)
        font.setWeight(QFont::Bold);
    return font;
}

// Cursor 222 over the chart: a double arrow saying that a drag stretches the range.
QCursor StretchCursor()
{
    // Built on the first call, because a QPixmap needs a running QGuiApplication, and reused for
    // later mouse moves.
    static const QCursor cursor = [] {
        QPixmap picture(32, 32);
        picture.fill(Qt::transparent);
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing);
        // The white line, 4 wide under a black one 2 wide, leaves a light edge that keeps the
        // shaft visible on dark ground.
        p.setPen(QPen(Qt::white, 4));
        p.drawLine(4, 16, 28, 16);
        p.setPen(QPen(Qt::black, 2));
        p.drawLine(4, 16, 28, 16);
        p.setBrush(Qt::black);
        p.drawPolygon(QPolygon({QPoint(2, 16), QPoint(9, 10), QPoint(9, 22)}));
        p.drawPolygon(QPolygon({QPoint(30, 16), QPoint(23, 10), QPoint(23, 22)}));
        p.drawLine(16, 8, 16, 24);
        return QCursor(picture, 16, 16);
    }();
    return cursor;
}

// Text whose bottom edge lies on y, centred on x or right-aligned at x.
void TextAbove(QPainter &p, int x, int y, const QString &text, Qt::Alignment horizontal)
{
    const QFontMetrics fm = p.fontMetrics();
    const int w = fm.horizontalAdvance(text);
    const int left = horizontal == Qt::AlignRight ? x - w : horizontal == Qt::AlignHCenter ? x - w / 2 : x;
    p.drawText(QRect(left, y - fm.height(), w, fm.height()), Qt::AlignLeft | Qt::AlignBottom, text);
}

} // namespace

// m_range is computed from m_today, so m_today must stay declared before it in the class: members
// are initialised in the order of their declaration.
CQCView::CQCView(QWidget *parent, CHemraDoc *doc, QDate today)
    : QAbstractScrollArea(parent), m_doc(doc ? doc : CHemraDoc::instance()),
      m_today(today.isValid() ? today : QDate::currentDate()), m_range(QcChart::Range::ForMonth(m_today))
{
    // Without tracking, moves arrive only while a button is held, and neither the cell highlight
    // nor the cursor would follow the mouse.
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(true);
    QPalette white = viewport()->palette();
    white.setColor(QPalette::Window, Qt::white);
    viewport()->setPalette(white);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    if (m_doc)
        m_doc->AddView(this);
}

CQCView::~CQCView()
{
    // m_doc is a QPointer and turns null when the document is destroyed first.
    if (m_doc)
        m_doc->RemoveView(this);
}

const QCSelection *CQCView::Selection() const
{
    return m_doc ? m_doc->pQCSelection : nullptr;
}

void CQCView::OnInitialUpdate()
{
    RangeChanged(false);
}

// Selection() is dereferenced here, so callers must have checked it. The fonts are measured on the
// target device, which gives a printer its own layout; the const_cast only serves QFontMetrics,
// which takes a non-const pointer.
QcChart::Layout CQCView::LayOutFor(const QPaintDevice *device, const QRect &area) const
{
    const QFontMetrics fm(ChartFont(), const_cast<QPaintDevice *>(device));
    const QcChart::Window shown = QcChart::ResultsShown(Selection()->points, m_range.displayStart, m_range.span);
    return QcChart::LayOut(fm.horizontalAdvance(kExtentText), fm.height(), area, shown.count);
}

void CQCView::LayOut()
{
    if (!Selection())
        return;
    m_layout = LayOutFor(viewport(), viewport()->rect().adjusted(10, 10, -10, -10));
}

void CQCView::SetScrollBars()
{
    // Setting a range or value can call scrollContentsBy() at once, while the bars are half
    // updated. The flag keeps it from taking such a passing value for a new displayStart.
    m_settingBars = true;
    QScrollBar *h = horizontalScrollBar();
    const int total = m_range.rangeEnd - m_range.rangeStart;
    // rangeEnd is itself a day that can be shown, hence the + 1. With days 100 to 160 and a span
    // of 31 the maximum is 30, so the last position shows days 130 to 160.
    h->setRange(0, std::max(0, total - m_range.span + 1));
    h->setPageStep(m_range.span);
    h->setSingleStep(1);
    h->setValue(m_range.displayStart - m_range.rangeStart);
    QScrollBar *v = verticalScrollBar();
    const int page = viewport()->height();
    v->setRange(0, std::max(0, m_layout.Bottom() - page));
    v->setPageStep(page);
    v->setSingleStep(std::max(1, page / 10));
    m_settingBars = false;
}

void CQCView::RangeChanged(bool tell)
{
    // The layout comes first, because the vertical scroll range is taken from m_layout.Bottom().
    LayOut();
    SetScrollBars();
    viewport()->update();
    if (tell && m_doc) {
        // The payload points to this local, so a receiver must not keep the pointer after the
        // call.
        QCRange shown = m_range.Shown();
        m_doc->UpdateAllViews(this, CHemraDoc::HINT_QC_RANGE, &shown);
    }
}

void CQCView::OnUpdate(IDocumentView *, int hint, void *payload)
{
    if (hint == CHemraDoc::HINT_QC_CHANGED) {
        // With a payload the days and the layout stay as they are and a repaint is enough; a null
        // payload fits the range to the selection anew.
        if (payload) {
            viewport()->update();
            return;
        }
        if (const QCSelection *selection = Selection())
            m_range.Fit(*selection, m_today);
        RangeChanged(false);
    } else if (hint == CHemraDoc::HINT_QC_RANGE && payload) {
        // Passing false keeps the change from being sent back to the view it came from.
        if (m_range.Apply(*static_cast<const QCRange *>(payload)))
            RangeChanged(false);
    }
}

bool CQCView::OnCommand(int id)
{
    if (id != ID_FILE_PRINT)
        return false;
    // The command counts as handled even when there is nothing to print or the dialog is
    // cancelled.
    if (!Selection())
        return true;
    QPrinter printer(QPrinter::HighResolution);
    if (CPrompter::instance().printDialog(&printer, window()))
        Print(printer);
    return true;
}

bool CQCView::OnUpdateCommand(int id, CommandState &state)
{
    if (id != ID_FILE_PRINT)
        return false;
    state.enabled = Selection() != nullptr;
    return true;
}

void CQCView::Print(QPrinter &printer)
{
    if (!Selection())
        return;
    QPainter painter(&printer);
    // 10 mm in device pixels: at 600 dpi, 10 / 25.4 * 600 gives 236.
    const int margin = int(std::lround(10.0 / 25.4 * printer.resolution()));
    DrawOn(painter, QRect(0, 0, printer.width(), printer.height()).adjusted(margin, margin, -margin, -margin));
}

void CQCView::DrawOn(QPainter &painter, const QRect &area)
{
    if (!Selection())
        return;
    Draw(painter, LayOutFor(painter.device(), area), painter.device(), false);
}

void CQCView::paintEvent(QPaintEvent *)
{
    if (!Selection())
        return;
    QPainter painter(viewport());
    // m_layout is in chart coordinates that ignore scrolling; only the vertical bar shifts the
    // picture. The horizontal bar changes displayStart instead.
    painter.translate(0, -verticalScrollBar()->value());
    Draw(painter, m_layout, viewport(), true);
}

void CQCView::Draw(QPainter &p, const QcChart::Layout &l, const QPaintDevice *device, bool screen) const
{
    const QCSelection &sel = *Selection();
    const int H = l.textHeight;
    const int W = l.textWidth;
    p.save();
    // Title.
    p.setPen(Qt::black);
    // A cell of 2.5 H: the title fits the two rows above the grid.
    p.setFont(WithCellHeight(PixelFont(int(2.5 * H), true), int(2.5 * H)));
    {
        const QFontMetrics fm = p.fontMetrics();
        const int w = fm.horizontalAdvance(sel.title);
        p.drawText(QRect(l.titleX - w / 2, l.titleY, w, fm.height()), Qt::AlignCenter, sel.title);
    }
    p.setFont(PixelFont(H));
    p.setBackground(Qt::white);

    // Day grid with its labels.
    const int days = std::max(1, m_range.span);
    // The day width stays fractional and each position is rounded from i * c, so rounding errors
    // don't add up: 600 pixels for 31 days give 19.35 a day, and day 30 starts at 581.
    const double c = double(l.chartRight - l.chartLeft) / days;
    const int step = QcChart::LabelStep(p.fontMetrics().horizontalAdvance(QStringLiteral("###")), c);
    p.setPen(QPen(QColor(128, 128, 128), std::max(1, H / 10)));
    const QDate start = QcControls::DateOf(m_range.displayStart);
    bool monthShown = false;
    for (int i = 0; i < days; ++i) {
        const QDate d = start.addDays(i);
        const int x = l.chartLeft + int(std::lround(i * c));
        p.drawLine(x, l.chartTop, x, l.chartBottom);
        const int centre = l.chartLeft + int(std::lround(c / 2 + i * c));
        if (QcChart::ShowsDayLabel(d, step))
            TextAbove(p, centre, l.chartBottom + l.rowHeight, QString::number(d.day()), Qt::AlignHCenter);
        if (d.day() == 15) {
            TextAbove(p, centre, l.chartBottom + 2 * l.rowHeight, QStringLiteral("%1年%2月").arg(d.year()).arg(d.month()),
                      Qt::AlignHCenter);
            monthShown = true;
        }
    }
    // The month is written under the 15th. A window without one, such as 16 January to 14
    // February, gets the month of its first day instead.
    if (!monthShown)
        TextAbove(p, l.chartLeft + int(std::lround(c / 2)), l.chartBottom + 2 * l.rowHeight,
                  QStringLiteral("%1年%2月").arg(start.year()).arg(start.month()), Qt::AlignHCenter);

    // Mean and SD lines.
    const int y0 = (l.chartTop + l.chartBottom) / 2;
    // The chart is 8 SD high with the mean in the middle. At 400 pixels one SD is 50, so the +3SD
    // line lies 150 above the centre and 50 below the top edge.
    const double sdPixels = (l.chartBottom - l.chartTop) / 8.0;
    for (int k = -3; k <= 3; ++k) {
        const int y = int(std::lround(y0 - k * sdPixels));
        p.drawLine(l.chartLeft, y, l.chartRight, y);
        const QString label = k == 0 ? QStringLiteral("AVG") : QString::asprintf("%+dSD", k);
        p.setPen(Qt::black);
        TextAbove(p, l.chartLeft - W / 20, y + H / 2, label, Qt::AlignRight);
        // Back to grey for the next line, and after the last pass for the frame drawn below.
        p.setPen(QPen(QColor(128, 128, 128), std::max(1, H / 10)));
    }
    p.setBrush(Qt::NoBrush);
    p.drawRect(l.ChartRect());

    // Data list.
    const QcChart::Window shown = QcChart::ResultsShown(sel.points, m_range.displayStart, m_range.span);
    // An SD of zero means no target yet: the heading says so, and the plot, which divides by the
    // SD, is left out.
    const bool computed = sel.sd != 0.0f;
    p.setPen(Qt::black);
    TextAbove(p, l.listLeft, l.listTop - H / 4,
              computed ? QStringLiteral("数据列表(AVG: %1mPa.s  SD: %2mPa.s)")
                             .arg(NumberText::format("%.3f", double(sel.average)),
                                  NumberText::format("%.3f", double(sel.sd)))
                       : QStringLiteral("数据列表(AVG, SD未计算)"),
              Qt::AlignLeft);
    const int listRight = l.listLeft + l.columns * l.cellWidth;
    const int listBottom = l.listTop + l.rows * l.rowHeight;
    p.setPen(QPen(Qt::black, std::max(1, H / 10)));
    for (int y : {l.listTop, l.listTop + l.rowHeight, listBottom})
        p.drawLine(l.listLeft, y, listRight, y);
    for (int k = 0; k <= l.columns; ++k)
        p.drawLine(l.listLeft + k * l.cellWidth, l.listTop, l.listLeft + k * l.cellWidth, listBottom);
    for (int k = 0; k < l.columns; ++k) {
        const QRect header(l.listLeft + k * l.cellWidth, l.listTop, l.cellWidth, l.rowHeight);
        p.setPen(Qt::black);
        p.drawText(header, Qt::AlignCenter, QStringLiteral("月/日/年      值 "));
        // Cells are numbered without the header, so data row j is drawn j + 1 rows below listTop.
        // The highlight uses the same offset.
        for (int j = 0; j < l.DataRows(); ++j) {
            const int index = QcChart::ResultInCell(l, shown, j, k);
            if (index < 0)
                continue;
            const QCPoint &point = sel.points[index];
            const QString text = QcControls::DateOf(point.day).toString(QStringLiteral("MM/dd/yy"))
                                 + NumberText::format("  %7.2f", double(point.value));
            p.setPen(QcChart::IsBeyond2Sd(point.value, sel.average, sel.sd) ? QColor(255, 0, 0) : QColor(Qt::black));
            p.drawText(QRect(header.left(), l.listTop + (j + 1) * l.rowHeight, l.cellWidth, l.rowHeight), Qt::AlignCenter,
                       text);
        }
    }
    // XOR with white inverts the cell, turning black text on white into white on black. It is for
    // the screen only, so a print shows no trace of the mouse.
    if (screen && m_hiRow >= 0 && m_hiColumn >= 0) {
        p.save();
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.fillRect(QRect(l.listLeft + m_hiColumn * l.cellWidth, l.listTop + (m_hiRow + 1) * l.rowHeight, l.cellWidth,
                         l.rowHeight),
                   Qt::white);
        p.restore();
    }

    // The plot, from the last result before the display to the first one after it.
    if (computed) {
        p.save();
        p.setClipRect(l.ChartRect());
        p.setRenderHint(QPainter::Antialiasing);
        const int dpi = device->logicalDpiY();
        // Line width and marker size follow the resolution: at 96 dpi the pen is 1 pixel wide and
        // r is 2.
        QPen pen(QColor(0, 0, 128), std::max(1.0, 75.0 / 7200.0 * dpi));
        const int r = std::max(1, int(std::lround(15.0 / 720.0 * dpi)));
        p.setPen(pen);
        // One neighbour on each side is included, so the line runs on to the chart's edges, where
        // the clip cuts it. With before 5 and count 3, results 5 to 7 are shown and 4 to 8 are
        // plotted; the limits guard both ends of the list.
        const int first = std::max(0, shown.before - 1);
        const int last = std::min(int(sel.points.size()) - 1, shown.before + shown.count);
        QPoint previous;
        for (int i = first; i <= last; ++i) {
            const QCPoint &point = sel.points[i];
            const double z = (point.value - sel.average) / sel.sd;
            // The 0.5 puts the point in the middle of its day's column. For height, a value of 25
            // with mean 22 and SD 1.5 has z = 2 and falls on the +2SD line.
            const QPoint at(l.chartLeft + int(std::lround((point.day - m_range.displayStart + 0.5) * c)),
                            int(std::lround(y0 - z * sdPixels)));
            if (i > first)
                p.drawLine(previous, at);
            previous = at;
        }
        // The markers get their own pass after the lines, so that no line crosses a marker already
        // drawn.
        for (int i = first; i <= last; ++i) {
            const QCPoint &point = sel.points[i];
            const double z = (point.value - sel.average) / sel.sd;
            const QPoint at(l.chartLeft + int(std::lround((point.day - m_range.displayStart + 0.5) * c)),
                            int(std::lround(y0 - z * sdPixels)));
            p.setBrush(QcChart::IsBeyond2Sd(point.value, sel.average, sel.sd) ? QColor(255, 0, 0) : QColor(0, 255, 0));
            p.drawRect(QRect(QPoint(at.x() - r, at.y() - r), QPoint(at.x() + r, at.y() + r)));
        }
        p.restore();
    }
    p.restore();
}

void CQCView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    LayOut();
    SetScrollBars();
}

void CQCView::scrollContentsBy(int, int)
{
    if (m_settingBars)
        return;
    // The base class calls this for both bars. A changed start means the horizontal one moved,
    // which needs a new layout and word to the other views; otherwise a repaint at the new
    // vertical offset is enough.
    const int start = m_range.rangeStart + horizontalScrollBar()->value();
    if (start != m_range.displayStart) {
        m_range.displayStart = start;
        RangeChanged(true);
        return;
    }
    viewport()->update();
}

void CQCView::wheelEvent(QWheelEvent *event)
{
    // When the whole layout fits the height, the wheel moves through the days instead. Each event
    // counts as one step, whatever the size of its delta.
    QScrollBar *bar = verticalScrollBar()->maximum() > 0 ? verticalScrollBar() : horizontalScrollBar();
    const int delta = event->angleDelta().y();
    if (delta == 0)
        return;
    // A wheel turned towards the user scrolls towards the end.
    bar->triggerAction(delta < 0 ? QAbstractSlider::SliderSingleStepAdd : QAbstractSlider::SliderSingleStepSub);
    event->accept();
}

QPoint CQCView::Logical(QPoint viewportPoint) const
{
    // Undoes the shift made in paintEvent(), so mouse points can be compared with m_layout.
    return viewportPoint + QPoint(0, verticalScrollBar()->value());
}

void CQCView::mousePressEvent(QMouseEvent *event)
{
    const QPoint at = Logical(event->position().toPoint());
    if (event->button() == Qt::LeftButton && Selection() && m_layout.ChartRect().contains(at)) {
        m_dragging = true;
        // The span at the press is kept, because each move works from the whole distance since
        // then and not from the last move.
        m_dragSpan = m_range.span;
        m_dragPos = at;
    }
}

void CQCView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint at = Logical(event->position().toPoint());
    if (m_dragging) {
        const int span = QcChart::DragSpan(m_dragSpan, at.x() - m_dragPos.x());
        if (span != m_range.span) {
            m_range.span = span;
            m_range.HoldDisplay();
            RangeChanged(true);
        }
        // The highlight is left alone during a drag.
        return;
    }
    viewport()->setCursor(Selection() && m_layout.ChartRect().contains(at) ? StretchCursor() : QCursor(Qt::ArrowCursor));
    int row = -1, column = -1;
    if (!Selection() || !QcChart::CellAt(m_layout, at, &row, &column))
        row = column = -1;
    // Repaints only when the mouse enters another cell, not on every move.
    if (row != m_hiRow || column != m_hiColumn) {
        m_hiRow = row;
        m_hiColumn = column;
        viewport()->update();
    }
}

void CQCView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The release that ends a drag must not open a result as well.
    if (m_dragging) {
        m_dragging = false;
        return;
    }
    const QCSelection *sel = Selection();
    if (!sel || m_hiRow < 0)
        return;
    const QcChart::Window shown = QcChart::ResultsShown(sel->points, m_range.displayStart, m_range.span);
    // A highlighted cell may hold no result; the index is then negative and nothing opens.
    const int index = QcChart::ResultInCell(m_layout, shown, m_hiRow, m_hiColumn);
    if (index >= 0)
        OpenResult(index);
}

void CQCView::leaveEvent(QEvent *event)
{
    QAbstractScrollArea::leaveEvent(event);
    if (m_hiRow >= 0) {
        m_hiRow = m_hiColumn = -1;
        viewport()->update();
    }
}

void CQCView::OpenResult(int index)
{
    QCSelection *sel = m_doc ? m_doc->pQCSelection : nullptr;
    if (!sel || index >= sel->points.size())
        return;
    // Copied before the dialog runs, to tell afterwards whether the value was really changed.
    const float value = sel->points[index].value;
    CQCPointDlg dialog(value, PageHost::MainWindow() ? PageHost::MainWindow() : window());
    const int answer = PageHost::RunModal(dialog);
    // The pane writes or deletes the Data row.
    if (answer == QDialog::Accepted && dialog.m_value != value) {
        // The shared selection gets the new value before the hint goes out, so receivers already
        // find it there.
        sel->points[index].value = dialog.m_value;
        m_doc->UpdateAllViews(this, CHemraDoc::HINT_QC_POINT_CHANGED, IndexPayload(index));
    } else if (answer == CQCPointDlg::kDeleted) {
        m_doc->UpdateAllViews(this, CHemraDoc::HINT_QC_POINT_DELETED, IndexPayload(index));
    } else {
        return;
    }
    // The number of results listed may have changed, and with it the height of the list and the
    // vertical scroll range.
    LayOut();
    SetScrollBars();
    viewport()->update();
}
