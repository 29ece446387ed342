#include "templates/CPTView.h"

#include "platform/CArchive.h"
#include "platform/CArchiveException.h"
#include "platform/CPrompter.h"
#include "platform/DaoException.h"
#include "templates/CPTDataSource.h"
#include "templates/CPTDoc.h"
#include "templates/CPTCircle.h"
#include "templates/CPTLabel.h"
#include "templates/CPTLine.h"
#include "templates/CPTTextEditDlg.h"
#include "templates/CPTPaperDlg.h"
#include "templates/CPTUndo.h"
#include "templates/PTClipboard.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

const QColor kBackground(192, 255, 255);
constexpr qint64 kScrollLimit = 16777216;   // 2^24: the scaled canvas stays within it

// Pixel values stay far inside int, whatever a template holds.
constexpr double kPixelLimit = 1 << 28;

int Truncate(double v)
{
    if (std::isnan(v))
        return 0;
    return int(std::clamp(v, -kPixelLimit, kPixelLimit));
}

// Whole pixels of a page length: at least 1, and small enough that the canvas times the
// largest zoom stays within int.
int PagePixels(float mm, float mmPerPixel)
{
    const double pixels = double(mm) / mmPerPixel;
    if (!std::isfinite(pixels) || pixels < 1)
        return 1;
    return int(std::lround(std::min(pixels, 1e6)));
}

// a * 100 / b of the zoom rules, with b never below 1.
int ZoomRatio(int a, int b)
{
    return int(std::clamp<qint64>(qint64(a) * 100 / std::max(b, 1), 0, INT_MAX));
}

// The leading integer of a text, as atoi reads it.
int LeadingInt(const QString &text)
{
    const QString t = text.trimmed();
    int i = 0;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+'))
        ++i;
    int start = i;
    while (i < t.size() && t[i].isDigit() && i - start < 9)
        ++i;
    return i > start ? t.left(i).toInt() : 0;
}

} // namespace

CPTView::CPTView(CPTDoc *doc, QWidget *parent, float mmPerPixel) : QAbstractScrollArea(parent), m_doc(doc)
{
    if (mmPerPixel <= 0) {
        const int dpi = std::max(1, logicalDpiX());
        // A 100-pixel square in hundredths of a millimetre, as whole units.
        mmPerPixel = float(std::lround(100.0 * 2540.0 / dpi)) / 10000.0f;
    }
    m_mmPerPixelX = m_mmPerPixelY = mmPerPixel;
    m_ownClipboard = PTClipboard::System();
    m_clipboard = m_ownClipboard.get();
    viewport()->setMouseTracking(true);
    viewport()->setAcceptDrops(true);
    setAcceptDrops(true);
    setFocusPolicy(Qt::StrongFocus);
    setToolTip(QStringLiteral("报告设计"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Undo and redo of a page setup reach the view through the document.
    m_doc->m_pageChanged = [this] {
        SetPageSize(m_doc->m_pageWidth, m_doc->m_pageHeight);
        Redraw();
    };
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (m_syncing)
            return;
        m_scrollX = std::max(m_scrollX, 0) == m_scrollX ? value : m_scrollX + value;
        UpdateScrollBars();
    });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (m_syncing)
            return;
        m_scrollY = std::max(m_scrollY, 0) == m_scrollY ? value : m_scrollY + value;
        UpdateScrollBars();
    });
}

CPTView::~CPTView()
{
    m_doc->m_pageChanged = nullptr;
}

void CPTView::SetScrollPos(QPoint pos)
{
    m_scrollX = pos.x();
    m_scrollY = pos.y();
    UpdateScrollBars();
}

void CPTView::OnInitialUpdate()
{
    m_clientWidth = viewport()->width();
    m_clientHeight = viewport()->height();
    m_zoomMode = zoomWholePage;
    SetPageSize(m_doc->m_pageWidth, m_doc->m_pageHeight);
    Redraw();
}

QPointF CPTView::PageToClient(QPointF mm) const
{
    return {(mm.x() / m_mmPerPixelX + m_originX) * m_zoom / 100.0 - m_scrollX,
            (mm.y() / m_mmPerPixelY + m_originY) * m_zoom / 100.0 - m_scrollY};
}

QPointF CPTView::ClientToPage(QPointF pixel) const
{
    return {((pixel.x() + m_scrollX) * 100.0 / m_zoom - m_originX) * m_mmPerPixelX,
            ((pixel.y() + m_scrollY) * 100.0 / m_zoom - m_originY) * m_mmPerPixelY};
}

CPTRectTracker::Rect CPTView::TransformRect(const QRectF &mm) const
{
    const QPointF a = PageToClient(mm.topLeft());
    const QPointF b = PageToClient(mm.topLeft() + QPointF(mm.width(), mm.height()));
    return {Truncate(a.x() + 0.5), Truncate(a.y() + 0.5), Truncate(b.x() + 0.5), Truncate(b.y() + 0.5)};
}

void CPTView::SetZoom(int zoom)
{
    const int pageW = m_pageWidthPx, pageH = m_pageHeightPx;
    if (zoom == zoomWholePage) {
        m_zoomMode = zoomWholePage;
        m_zoom = std::min(ZoomRatio(m_clientWidth - m_rulerSize, pageW + m_rulerSize + 40),
                          ZoomRatio(m_clientHeight - m_rulerSize, pageH + m_rulerSize + 40));
        m_zoom = std::max(m_zoom, 1);
    } else if (zoom == zoomPageWidth) {
        m_zoomMode = zoomPageWidth;
        m_zoom = std::max(ZoomRatio(m_clientWidth - m_rulerSize, pageW + m_rulerSize + 40), 1);
    } else {
        m_zoomMode = zoomPercent;
        const int limit = std::min(1677721600 / std::max(m_canvasWidth, 1), 1677721600 / std::max(m_canvasHeight, 1));
        m_zoom = std::clamp(zoom, 1, limit);
    }
    ReportZoom();
    // The snap step: 3 pixels in 0.1 mm, rounded up to 1, 2 or 5 of its decade.
    int b = int(std::lround(3.0 * m_mmPerPixelX * 100.0 / m_zoom * 10.0));
    int scale = 1;
    while (b >= 10) {
        b /= 10;
        scale *= 10;
    }
    const int step = b < 1 ? 1 : b == 1 ? 2 : b <= 4 ? 5 : 10;
    m_snapStep = step * scale;
    m_majorStep = 10 * m_snapStep;
}

QString CPTView::ZoomText() const
{
    if (m_zoomMode == zoomPageWidth)
        return QStringLiteral("页宽");
    if (m_zoomMode == zoomWholePage)
        return QStringLiteral("整页");
    return QStringLiteral("%1%").arg(m_zoom);
}

void CPTView::ReportZoom()
{
    emit ZoomReported(ZoomText());
}

void CPTView::ScrollPageTo(QPointF mm, QPointF pixel)
{
    m_scrollX = Truncate((mm.x() / m_mmPerPixelX + m_originX) * m_zoom / 100.0 - pixel.x());
    m_scrollY = Truncate((mm.y() / m_mmPerPixelY + m_originY) * m_zoom / 100.0 - pixel.y());
}

void CPTView::SetZoomText(const QString &text)
{
    const QPointF innerCentre((m_clientWidth + m_rulerSize) / 2.0, (m_clientHeight + m_rulerSize) / 2.0);
    if (text == QStringLiteral("页宽")) {
        SetZoom(zoomPageWidth);
        const double visibleMm = (m_clientWidth - m_rulerSize) * 100.0 / m_zoom * m_mmPerPixelX;
        const double xLeft = (m_doc->m_pageWidth - visibleMm) / 2;
        ScrollPageTo(QPointF(xLeft, xLeft), QPointF(m_rulerSize, m_rulerSize));
    } else if (text == QStringLiteral("整页")) {
        SetZoom(zoomWholePage);
        ScrollPageTo(QPointF(m_doc->m_pageWidth / 2, m_doc->m_pageHeight / 2), innerCentre);
    } else {
        const int value = LeadingInt(text);
        if (value < 1) {
            ReportZoom();
            return;
        }
        const QPointF centre = ClientToPage(QPointF(m_clientWidth / 2.0, m_clientHeight / 2.0));
        SetZoom(value);
        ScrollPageTo(centre, innerCentre);
    }
    UpdateScrollBars();
}

void CPTView::SetPageSize(float widthMm, float heightMm)
{
    m_pageWidthPx = PagePixels(widthMm, m_mmPerPixelX);
    m_pageHeightPx = PagePixels(heightMm, m_mmPerPixelY);
    m_canvasWidth = m_pageWidthPx + 2 * m_originX;
    m_canvasHeight = m_pageHeightPx + 2 * m_originY;
    if (m_zoomMode == zoomPageWidth)
        SetZoomText(QStringLiteral("页宽"));
    else if (m_zoomMode == zoomWholePage)
        SetZoomText(QStringLiteral("整页"));
}

void CPTView::SyncScrollBarsToView()
{
    auto apply = [this](QScrollBar *bar, int canvas, int scroll, int client) {
        qint64 lo = 0, hi = qint64(canvas) * m_zoom / 100;
        int shown = scroll;
        if (scroll < 0) {
            hi -= scroll;
            shown = 0;
        }
        if (scroll + client > hi)
            hi = scroll + client;
        hi = std::max<qint64>(hi, 1);
        bar->setRange(0, int(std::max<qint64>(0, std::min(hi - lo - client, kScrollLimit))));
        bar->setPageStep(std::min<qint64>(client, hi));
        bar->setSingleStep(std::max(client / 10, 1));
        bar->setValue(shown);
    };
    m_syncing = true;
    apply(horizontalScrollBar(), m_canvasWidth, m_scrollX, m_clientWidth);
    apply(verticalScrollBar(), m_canvasHeight, m_scrollY, m_clientHeight);
    m_syncing = false;
}

void CPTView::UpdateScrollBars()
{
    SyncScrollBarsToView();
    Redraw();
    if (m_creating) {
        // The page moved under a pointer that stayed: the shape's start moves with the page
        // and its end is snapped again where the pointer is.
        m_startPx = PageToClient(m_startMm).toPoint();
        SnapCreatingEnd(m_cursorPx, m_creatingShift);
    }
}

void CPTView::SnapCreatingEnd(QPoint pos, bool shift)
{
    m_cursorPx = pos;
    m_creatingShift = shift;
    const float ratio = !shift ? 0.0f : m_tool == toolLine ? -1.0f : 1.0f;
    m_endMm = SnapPoint(pos, &m_startMm, ratio);
    m_endPx = PageToClient(m_endMm).toPoint();
    viewport()->update();
}

QPointF CPTView::SnapPoint(QPointF pixel, const QPointF *anchor, float ratio) const
{
    const QPointF mm = ClientToPage(pixel);
    const int d = m_snapStep;
    auto snap = [d](double v) { return int(v * 10 + 0.5) / d * d; };
    QPointF result(snap(mm.x()) / 10.0, snap(mm.y()) / 10.0);
    if (!anchor)
        return result;
    const int dx = int((result.x() - anchor->x()) * 10);
    const int dy = int((result.y() - anchor->y()) * 10);
    const int ax = std::abs(dx), ay = std::abs(dy);
    const double sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
    if (ratio == 0) {
        if (ax < ay) {
            if (ax < 2 * d)
                result.setX(anchor->x());
            else if (!(ax <= ay - 2 * d))
                result.setX(anchor->x() + sx * ay / 10.0);
        } else if (ax > ay) {
            if (ay < 2 * d)
                result.setY(anchor->y());
            else if (!(ay <= ax - 2 * d))
                result.setY(anchor->y() + sy * ax / 10.0);
        }
    } else if (ratio == -1) {
        if (ax < ay)
            result.setX(ax >= ay - ay / 2 ? anchor->x() + sx * ay / 10.0 : anchor->x());
        else if (ax > ay)
            result.setY(ay >= ax - ax / 2 ? anchor->y() + sy * ax / 10.0 : anchor->y());
    } else {
        if (ax < ay)
            result.setX(anchor->x() + sx * ratio * ay / 10.0);
        else
            result.setY(anchor->y() + sy * (ax / ratio) / 10.0);
    }
    return result;
}

namespace {

CPTRectTracker SelectionTracker(const CPTView &view, CPTBase *object, bool first)
{
    unsigned style = CPTRectTracker::solidLine | CPTRectTracker::resizeInside;
    if (dynamic_cast<CPTLine *>(object))
        style |= CPTRectTracker::lineMode;
    if (!first)
        style |= CPTRectTracker::secondary;
    return CPTRectTracker(view.TransformRect(object->GetBounds()), style);
}

} // namespace

int CPTView::HitTestObjects(QPoint pixel, bool onlySelected, bool normalise, CPTBase **hit) const
{
    const QPointF mm = ClientToPage(pixel);
    const auto &selection = m_doc->m_selection;
    for (auto it = selection.rbegin(); it != selection.rend(); ++it) {
        CPTRectTracker tracker = SelectionTracker(*this, *it, it + 1 == selection.rend());
        int code = tracker.HitTest(pixel);
        if (code < 0 && (*it)->HitTest(float(mm.x()), float(mm.y())))
            code = 8;
        if (code >= 0) {
            if (hit)
                *hit = *it;
            return normalise ? tracker.NormalizeHit(code) : code;
        }
    }
    if (!onlySelected) {
        for (auto it = m_doc->m_objects.rbegin(); it != m_doc->m_objects.rend(); ++it) {
            if ((*it)->HitTest(float(mm.x()), float(mm.y()))) {
                if (hit)
                    *hit = it->get();
                return 8;
            }
        }
    }
    if (hit)
        *hit = nullptr;
    return -1;
}

void CPTView::Select(CPTBase *object, bool replace)
{
    if (!object || replace)
        m_doc->m_selection.clear();
    if (object)
        m_doc->m_selection.push_back(object);
    emit SelectionChanged();
}

void CPTView::Redraw()
{
    const QSize size(std::max(m_clientWidth, 1), std::max(m_clientHeight, 1));
    if (m_buffer.size() != size)
        m_buffer = QImage(size, QImage::Format_RGB32);
    m_buffer.fill(kBackground);
    QPainter painter(&m_buffer);

    // Shadow, page and its outline in pixels.
    const CPTRectTracker::Rect page = TransformRect(QRectF(0, 0, m_doc->m_pageWidth, m_doc->m_pageHeight));
    const int shadow = int(8 * m_zoom / 100.0 + 0.5);
    painter.fillRect(QRect(page.left + shadow, page.top + shadow, page.Width(), page.Height()), QColor(192, 192, 192));
    painter.fillRect(QRect(page.left, page.top, page.Width(), page.Height()), Qt::white);
    painter.setPen(QPen(Qt::black, 0));
    painter.drawRect(page.left, page.top, page.Width(), page.Height());

    RenderRulers(painter);
    painter.setClipRect(QRect(m_rulerSize, m_rulerSize, size.width(), size.height()));
    if (m_gridShown) {
        RenderGrid(painter);
        painter.setPen(QPen(Qt::black, 0));
        painter.drawRect(page.left, page.top, page.Width(), page.Height());
    }
    RenderObjects(painter);

    const auto &selection = m_doc->m_selection;
    for (size_t i = 0; i < selection.size(); ++i)
        SelectionTracker(*this, selection[i], i == 0).Draw(painter);
    painter.end();
    viewport()->update();
}

void CPTView::RenderRulers(QPainter &painter) const
{
    if (m_rulerSize <= 0)
        return;
    const int r = m_rulerSize;
    painter.save();
    painter.setPen(QPen(Qt::black, 0));
    painter.setBrush(Qt::white);
    painter.drawRect(0, 0, m_clientWidth - 1, r - 1);
    painter.drawRect(0, 0, r - 1, m_clientHeight - 1);
    QFont font(QStringLiteral("Arial"));
    // The labels keep one size on the screen at every zoom.
    font.setPixelSize(std::max(1, int(0.4 * r * (25.4 / m_mmPerPixelY) / 72.0 + 0.5)));
    painter.setFont(font);
    const int step = m_snapStep, major = m_majorStep;
    auto ticks = [&](bool horizontal) {
        const int length = horizontal ? m_clientWidth : m_clientHeight;
        const double from = horizontal ? ClientToPage(QPointF(r, 0)).x() : ClientToPage(QPointF(0, r)).y();
        const double to = horizontal ? ClientToPage(QPointF(length, 0)).x() : ClientToPage(QPointF(0, length)).y();
        painter.save();
        painter.setClipRect(horizontal ? QRect(r, 0, length - r, r) : QRect(0, r, r, length - r));
        for (qint64 k = qint64(std::floor(from * 10 / step)); k * step <= to * 10; ++k) {
            const qint64 pos = k * step;   // 0.1 mm
            const double px = horizontal ? PageToClient(QPointF(pos / 10.0, 0)).x()
                                         : PageToClient(QPointF(0, pos / 10.0)).y();
            int start = 2 * r / 3;
            if (pos % major == 0)
                start = 0;
            else if ((2 * pos) % major == 0)
                start = r / 2;
            if (horizontal)
                painter.drawLine(QPointF(px, start), QPointF(px, r));
            else
                painter.drawLine(QPointF(start, px), QPointF(r, px));
            if (pos % major == 0) {
                const QString label = QString::number(pos / 10);
                // From the tick along the band's outer edge, where the shorter ticks
                // between the numbers do not reach.
                if (horizontal) {
                    painter.drawText(QPointF(px + 1, painter.fontMetrics().ascent()), label);
                } else {
                    painter.save();
                    painter.translate(painter.fontMetrics().descent(), px + 1);
                    painter.rotate(90);
                    painter.drawText(QPointF(0, 0), label);
                    painter.restore();
                }
            }
        }
        painter.restore();
    };
    ticks(true);
    ticks(false);
    painter.restore();
}

void CPTView::RenderGrid(QPainter &painter) const
{
    painter.save();
    painter.setPen(QPen(QColor(220, 220, 220), 0));
    const double gap = 5 * m_snapStep / 10.0;
    const QPointF origin = PageToClient(QPointF(0, 0));
    const QPointF end = PageToClient(QPointF(m_doc->m_pageWidth, m_doc->m_pageHeight));
    // Only the lines inside the client area, so a page of any size costs what shows.
    const QPointF first = ClientToPage(QPointF(0, 0));
    const QPointF last = ClientToPage(QPointF(m_clientWidth, m_clientHeight));
    auto lines = [gap](double from, double to, double pageEnd, const auto &draw) {
        if (!(gap > 0) || !std::isfinite(pageEnd))
            return;
        to = std::min(to, pageEnd);
        for (qint64 k = std::max<qint64>(1, qint64(std::floor(std::max(from, 0.0) / gap))); k * gap < to; ++k)
            draw(k * gap);
    };
    lines(first.y(), last.y(), m_doc->m_pageHeight, [&](double y) {
        const double py = PageToClient(QPointF(0, y)).y();
        painter.drawLine(QPointF(origin.x(), py), QPointF(end.x(), py));
    });
    lines(first.x(), last.x(), m_doc->m_pageWidth, [&](double x) {
        const double px = PageToClient(QPointF(x, 0)).x();
        painter.drawLine(QPointF(px, origin.y()), QPointF(px, end.y()));
    });
    painter.restore();
}

void CPTView::RenderObjects(QPainter &painter)
{
    painter.save();
    const QPointF corner = PageToClient(QPointF(0, 0));
    painter.translate(corner);
    painter.scale(m_zoom / 100.0 / m_mmPerPixelX, m_zoom / 100.0 / m_mmPerPixelY);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const PTDrawContext context{&painter, true, nullptr};
    // One failing object does not hide the others: they keep their hit regions, and the
    // failing one can still be selected and deleted. Its message shows once.
    for (const auto &object : m_doc->m_objects) {
        try {
            painter.save();
            object->Draw(context);
            painter.restore();
        } catch (const std::exception &e) {
            painter.restore();
            const auto *database = dynamic_cast<const DaoException *>(&e);
            const QString message = database ? database->operatorText() : QString::fromUtf8(e.what());
            if (!m_shownErrors.contains(message)) {
                m_shownErrors.insert(message);
                AfxMessageBox(message, MB_ICONSTOP);
            }
        } catch (const CArchiveException &e) {
            painter.restore();
            if (!m_shownErrors.contains(e.message())) {
                m_shownErrors.insert(e.message());
                AfxMessageBox(e.message(), MB_ICONSTOP);
            }
        }
    }
    painter.restore();
}

void CPTView::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    painter.drawImage(0, 0, m_buffer);
    if (m_creating) {
        painter.setPen(QPen(Qt::black, 0, Qt::DotLine));
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        const QRect box = QRect(m_startPx, m_endPx).normalized();
        if (m_tool == toolLine)
            painter.drawLine(m_startPx, m_endPx);
        else if (m_tool == toolEllipse)
            painter.drawEllipse(box);
        else
            painter.drawRect(box);
        if (m_rulerSize > 0) {
            painter.fillRect(QRect(box.left(), 0, box.width(), m_rulerSize), Qt::white);
            painter.fillRect(QRect(0, box.top(), m_rulerSize, box.height()), Qt::white);
        }
        return;
    }
    if (!m_tracking)
        return;
    // The drag's outline and its extent inverted on the rulers.
    const CPTRectTracker::Rect r = m_tracker.m_rect;
    painter.setPen(QPen(QColor(0, 255, 0), 0, Qt::DotLine));
    if (m_tracker.m_nStyle & CPTRectTracker::lineMode) {
        painter.drawLine(r.left, r.top, r.right, r.bottom);
    } else {
        const CPTRectTracker::Rect n = r.Normalized();
        painter.drawRect(n.left, n.top, n.Width(), n.Height());
    }
    if (m_rulerSize > 0) {
        const CPTRectTracker::Rect n = r.Normalized();
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter.fillRect(QRect(n.left, 0, n.Width(), m_rulerSize), Qt::white);
        painter.fillRect(QRect(0, n.top, m_rulerSize, n.Height()), Qt::white);
    }
}

void CPTView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    m_clientWidth = viewport()->width();
    m_clientHeight = viewport()->height();
    m_lineX = m_clientWidth / 10;
    m_lineY = m_clientHeight / 10;
    if (m_zoomMode == zoomPageWidth)
        SetZoomText(QStringLiteral("页宽"));
    else if (m_zoomMode == zoomWholePage)
        SetZoomText(QStringLiteral("整页"));
    else
        UpdateScrollBars();
}

void CPTView::scrollContentsBy(int, int)
{
    // The scroll values are the view's own; the bars follow them.
}

void CPTView::wheelEvent(QWheelEvent *event)
{
    if (m_tracking)
        return;
    if (m_creating)
        m_cursorPx = event->position().toPoint();
    const int delta = event->angleDelta().y();
    if (event->modifiers() & Qt::ControlModifier) {
        const QPointF cursor = event->position();
        const QPointF mm = ClientToPage(cursor);
        int zoom = m_zoom;
        if (delta > 0) {
            if (qint64(m_zoom) * m_canvasWidth / 100 > kScrollLimit - 1)
                return;
            zoom = m_zoom > 200 ? m_zoom + 200 : m_zoom * 2;
        } else if (delta < 0) {
            if (m_zoom < 2)
                return;
            zoom = m_zoom > 200 ? m_zoom - 200 : m_zoom / 2;
        }
        SetZoom(zoom);
        ScrollPageTo(mm, cursor);
        UpdateScrollBars();
        return;
    }
    const int notches = delta / 120;
    if (notches == 0)
        return;
    if (event->modifiers() & Qt::ShiftModifier)
        m_scrollX -= notches * std::max(m_lineX, 1);
    else
        m_scrollY -= notches * std::max(m_lineY, 1);
    UpdateScrollBars();
}

void CPTView::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::RightButton && m_tracking) {
        EndDrag(pos, true, false);
        return;
    }
    if (event->button() != Qt::LeftButton || m_tracking)
        return;
    // Input over the rulers, or at the window's edge with the rulers hidden, is ignored.
    if (pos.x() <= std::max(m_rulerSize, 0) - (m_rulerSize > 0 ? 1 : 0) || pos.y() <= std::max(m_rulerSize, 0) - (m_rulerSize > 0 ? 1 : 0))
        return;
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool ctrl = mods & Qt::ControlModifier, shift = mods & Qt::ShiftModifier;
    m_startMm = m_endMm = SnapPoint(pos);
    m_startPx = m_endPx = PageToClient(m_startMm).toPoint();
    if (m_tool == toolGroup) {
        CreateFromTool(m_startMm, m_startMm);
        m_tool = toolPointer;
        if (m_owner.resetTool)
            m_owner.resetTool();
        return;
    }
    if (m_tool >= toolLine && m_tool <= toolText) {
        m_cursorPx = pos;
        m_creatingShift = false;
        m_creating = true;
        viewport()->grabMouse();
        viewport()->update();
        return;
    }
    CPTBase *object = nullptr;
    const int code = (ctrl && shift) ? -1 : HitTestObjects(pos, false, false, &object);
    auto &selection = m_doc->m_selection;
    if (code >= 0 && object) {
        const auto found = std::find(selection.begin(), selection.end(), object);
        if (ctrl) {
            if (found != selection.end())
                selection.erase(found);
            selection.insert(selection.begin(), object);
            emit SelectionChanged();
            Redraw();
            return;
        }
        if (shift) {
            if (found != selection.end())
                selection.erase(found);
            else
                selection.push_back(object);
            emit SelectionChanged();
            Redraw();
            return;
        }
        if (found == selection.end()) {
            Select(object, true);
            Redraw();
        }
        unsigned style = CPTRectTracker::solidLine | CPTRectTracker::resizeInside;
        CPTRectTracker::Rect rect;
        if (code == 8) {
            QRectF all;
            for (CPTBase *selected : selection)
                all = all.isNull() ? selected->GetBounds().normalized() : all.united(selected->GetBounds().normalized());
            if (selection.size() == 1 && dynamic_cast<CPTLine *>(selection.front())) {
                style |= CPTRectTracker::lineMode;
                all = selection.front()->GetBounds();
            }
            rect = TransformRect(all);
        } else {
            if (dynamic_cast<CPTLine *>(object))
                style |= CPTRectTracker::lineMode;
            rect = TransformRect(object->GetBounds());
        }
        m_tracker = CPTRectTracker(rect, style);
        m_tracker.BeginTrack(code, pos, this);
        m_dragObject = code == 8 ? nullptr : object;
        m_hitObject = object;
    } else {
        m_hitObject = nullptr;
        m_zoomBand = ctrl && shift;
        m_tracker = CPTRectTracker({}, CPTRectTracker::solidLine);
        m_tracker.BeginRubberBand(pos, this);
        m_dragObject = nullptr;
    }
    m_pressPoint = pos;
    m_tracking = true;
    viewport()->grabMouse();
}

void CPTView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (m_creating) {
        SnapCreatingEnd(pos, event->modifiers() & Qt::ShiftModifier);
        return;
    }
    if (m_tracking) {
        m_tracker.TrackMove(pos, event->modifiers() & Qt::ShiftModifier);
        viewport()->update();
        return;
    }
    if (OverRulers(pos))
        return;
    CPTBase *object = nullptr;
    HitTestObjects(pos, false, false, &object);
    setToolTip(object ? object->GetDescription() : QString());
    UpdateCursor(pos, event->modifiers());
}

void CPTView::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_creating && event->button() == Qt::LeftButton) {
        m_creating = false;
        viewport()->releaseMouse();
        viewport()->update();
        // A drag of 5 pixels or less draws nothing.
        if ((m_endPx - m_startPx).manhattanLength() > 5)
            CreateFromTool(m_startMm, m_endMm);
        return;
    }
    if (m_tracking && event->button() == Qt::LeftButton)
        EndDrag(event->position().toPoint(), false, event->modifiers() & Qt::ShiftModifier);
}

void CPTView::EndDrag(QPoint pos, bool cancelled, bool shift)
{
    if (!m_tracking)
        return;
    m_tracking = false;
    viewport()->releaseMouse();
    const CPTRectTracker::Rect before = m_tracker.m_rect;
    const bool rubberBand = m_tracker.IsRubberBand();
    bool changed = false;
    if (cancelled)
        m_tracker.CancelTrack();
    else
        changed = m_tracker.EndTrack(pos, shift);
    Q_UNUSED(before);
    auto &selection = m_doc->m_selection;
    if (rubberBand && changed && m_zoomBand) {
        m_zoomBand = false;
        const CPTRectTracker::Rect band = m_tracker.m_rect.Normalized();
        ZoomToRect(QRect(QPoint(band.left, band.top), QPoint(band.right - 1, band.bottom - 1)));
        return;
    }
    m_zoomBand = false;
    if (rubberBand) {
        if (changed) {
            const CPTRectTracker::Rect band = m_tracker.m_rect.Normalized();
            const QRectF mm(ClientToPage(QPointF(band.left, band.top)), ClientToPage(QPointF(band.right, band.bottom)));
            selection.clear();
            for (const auto &object : m_doc->m_objects) {
                const QRectF bounds = object->GetRegion().boundingRect();
                if (!object->GetRegion().isEmpty() && mm.contains(bounds))
                    selection.push_back(object.get());
            }
        } else if (!cancelled) {
            selection.clear();
        }
        emit SelectionChanged();
        Redraw();
        return;
    }
    if (!changed || pos == m_pressPoint) {
        // A click without a drag picks the hit object out of a multiple selection.
        if (!cancelled && !changed && pos == m_pressPoint && m_hitObject)
            Select(m_hitObject, true);
        Redraw();
        return;
    }
    // The edges the drag moved take the grid's millimetres; the others stay as they were.
    const CPTRectTracker::Rect r = m_tracker.m_rect;
    auto edge = [this, &r](int index, double pixel) {
        double mm = 0;
        if (m_tracker.SnappedEdge(index, &mm))
            return mm;
        return index % 2 == 0 ? ClientToPage(QPointF(pixel, 0)).x() : ClientToPage(QPointF(0, pixel)).y();
    };
    m_doc->PushUndo(new CPTUndoPos(m_doc));
    if (m_dragObject) {
        const QRectF old = m_dragObject->GetBounds();
        const CPTRectTracker::Rect was = TransformRect(old);
        double left = old.x(), top = old.y(), right = old.x() + old.width(), bottom = old.y() + old.height();
        if (r.left != was.left) left = edge(0, r.left);
        if (r.top != was.top) top = edge(1, r.top);
        if (r.right != was.right) right = edge(2, r.right);
        if (r.bottom != was.bottom) bottom = edge(3, r.bottom);
        m_dragObject->SetBounds(QRectF(left, top, right - left, bottom - top), 0);
    } else {
        QRectF all;
        for (CPTBase *selected : selection)
            all = all.isNull() ? selected->GetBounds().normalized() : all.united(selected->GetBounds().normalized());
        if (selection.size() == 1 && dynamic_cast<CPTLine *>(selection.front()))
            all = selection.front()->GetBounds();
        MoveSelection(QPointF(edge(0, r.left) - all.x(), edge(1, r.top) - all.y()));
    }
    Redraw();
}

QPointF CPTView::LimitedStep(QPointF step) const
{
    // The selection moves as one: it stops where the first of its objects would leave
    // what a template may hold.
    for (const CPTBase *selected : m_doc->m_selection)
        selected->LimitMove(step);
    return step;
}

void CPTView::MoveSelection(QPointF step)
{
    step = LimitedStep(step);
    for (CPTBase *selected : m_doc->m_selection)
        selected->SetBounds(selected->GetBounds().translated(step), 0);
}

void CPTView::keyPressEvent(QKeyEvent *event)
{
    if (m_creating) {
        if (event->key() == Qt::Key_Escape) {
            m_creating = false;
            viewport()->releaseMouse();
            viewport()->update();
        }
        return;
    }
    if (m_tracking) {
        if (event->key() == Qt::Key_Escape)
            EndDrag(QPoint(), true, false);
        return;
    }
    QPointF step;
    switch (event->key()) {
    case Qt::Key_Left: step = {-0.5, 0}; break;
    case Qt::Key_Right: step = {0.5, 0}; break;
    case Qt::Key_Up: step = {0, -0.5}; break;
    case Qt::Key_Down: step = {0, 0.5}; break;
    case Qt::Key_Delete:
        if (CanEditSelection())
            OnEditClear();
        return;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    if (m_doc->m_selection.empty())
        return;
    if (LimitedStep(step).isNull())
        return;   // at the limit: no step that changes nothing
    m_doc->PushUndo(new CPTUndoPos(m_doc));
    MoveSelection(step);
    Redraw();
}

void CPTView::focusOutEvent(QFocusEvent *event)
{
    // A lost grab ends a drag as cancelled.
    CancelInput();
    QAbstractScrollArea::focusOutEvent(event);
}

void CPTView::UpdateCursor(QPoint pos, Qt::KeyboardModifiers modifiers)
{
    if (OverRulers(pos)) {
        viewport()->unsetCursor();
        return;
    }
    if ((modifiers & Qt::ControlModifier) && (modifiers & Qt::ShiftModifier)) {
        viewport()->setCursor(Qt::CrossCursor);
        return;
    }
    if (m_tool != toolPointer) {
        viewport()->setCursor(m_tool == toolText ? Qt::IBeamCursor : m_tool == toolGroup ? Qt::PointingHandCursor
                                                                                       : Qt::CrossCursor);
        return;
    }
    switch (HitTestObjects(pos, true, true)) {
    case 0: case 2: viewport()->setCursor(Qt::SizeFDiagCursor); break;
    case 1: case 3: viewport()->setCursor(Qt::SizeBDiagCursor); break;
    case 4: case 6: viewport()->setCursor(Qt::SizeVerCursor); break;
    case 5: case 7: viewport()->setCursor(Qt::SizeHorCursor); break;
    case 8: viewport()->setCursor(Qt::SizeAllCursor); break;
    default: viewport()->unsetCursor(); break;
    }
}

bool CPTView::viewportEvent(QEvent *event)
{
    return QAbstractScrollArea::viewportEvent(event);
}

void CPTView::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasFormat(PTClipboard::kMimeType)) {
        event->setDropAction((event->modifiers() & Qt::ControlModifier) ? Qt::CopyAction : Qt::MoveAction);
        event->accept();
    }
}

void CPTView::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasFormat(PTClipboard::kMimeType)) {
        event->setDropAction((event->modifiers() & Qt::ControlModifier) ? Qt::CopyAction : Qt::MoveAction);
        event->accept();
    }
}

void CPTView::dropEvent(QDropEvent *event)
{
    // A drop inserts nothing.
    event->ignore();
}

void CPTView::CancelInput()
{
    // A command that changes the objects ends a drag first, so the drag never holds an
    // object that left the template.
    if (m_creating) {
        m_creating = false;
        viewport()->releaseMouse();
        viewport()->update();
    }
    if (m_tracking)
        EndDrag(QPoint(), true, false);
}

void CPTView::OnRuler()
{
    m_rulerSize = m_rulerSize > 0 ? 0 : kRulerSize;
    Redraw();
}

void CPTView::OnGrid()
{
    m_gridShown = !m_gridShown;
    Redraw();
}

void CPTView::OnEditUndo()
{
    CancelInput();
    m_doc->OnEditUndo();
    emit SelectionChanged();
    Redraw();
}

void CPTView::OnEditRedo()
{
    CancelInput();
    m_doc->OnEditRedo();
    emit SelectionChanged();
    Redraw();
}

bool CPTView::CanEditSelection() const
{
    return !m_doc->m_selection.empty();
}

bool CPTView::CanPaste() const
{
    return m_clipboard && m_clipboard->HasTemplateItems();
}

void CPTView::OnEditClear()
{
    CancelInput();
    if (m_doc->m_selection.empty())
        return;
    auto *record = new CPTUndoClear(m_doc);
    m_doc->PushUndo(record);
    record->Apply();
    emit SelectionChanged();
    Redraw();
}

void CPTView::OnEditCopy()
{
    if (m_doc->m_selection.empty() || !m_clipboard)
        return;
    m_clipboard->SetTemplateItems(CPTDataSource(*m_doc).Render());
}

void CPTView::OnEditCut()
{
    if (m_doc->m_selection.empty())
        return;
    OnEditCopy();
    OnEditClear();
}

void CPTView::OnEditPaste()
{
    CancelInput();
    if (!CanPaste())
        return;
    PTObjectList objects;
    try {
        CArchive ar(m_clipboard->TemplateItems(), &TemplateClassRegistry());
        objects = CPTDoc::ReadObjectList(ar);
    } catch (const CArchiveException &e) {
        AfxMessageBox(e.message(), MB_ICONSTOP);
        return;
    }
    std::vector<CPTBase *> pasted;
    for (const auto &object : objects)
        pasted.push_back(object.get());
    m_doc->PushUndo(new CPTUndoPaste(m_doc, pasted));
    for (auto &object : objects)
        m_doc->m_objects.push_back(std::move(object));
    m_doc->m_selection = pasted;
    emit SelectionChanged();
    Redraw();
}

void CPTView::OnFilePageSetup(const std::function<int(QDialog &)> &runModal)
{
    CPTPaperDlg dialog(this);
    dialog.m_orientation = m_doc->m_orientation;
    dialog.m_paperSize = m_doc->m_paperSize;
    dialog.m_paperWidth = m_doc->m_paperWidth;
    dialog.m_paperLength = m_doc->m_paperLength;
    const int result = runModal ? runModal(dialog) : dialog.exec();
    if (result != QDialog::Accepted)
        return;
    m_doc->PushUndo(new CPTUndoPaper(m_doc));
    m_doc->m_orientation = dialog.m_orientation;
    m_doc->m_paperSize = dialog.m_paperSize;
    m_doc->m_paperWidth = dialog.m_paperWidth;
    m_doc->m_paperLength = dialog.m_paperLength;
    const bool landscape = dialog.m_orientation == 2;
    m_doc->m_pageWidth = (landscape ? dialog.m_paperLength : dialog.m_paperWidth) / 10.0f;
    m_doc->m_pageHeight = (landscape ? dialog.m_paperWidth : dialog.m_paperLength) / 10.0f;
    SetPageSize(m_doc->m_pageWidth, m_doc->m_pageHeight);
    Redraw();
}

void CPTView::CreateFromTool(QPointF start, QPointF end)
{
    const QRectF box(std::min(start.x(), end.x()), std::min(start.y(), end.y()), std::abs(end.x() - start.x()),
                     std::abs(end.y() - start.y()));
    if (m_tool == toolGroup) {
        PTObjectList group;
        if (!m_owner.createGroup || !m_owner.createGroup(group, start) || group.empty())
            return;
        std::vector<CPTBase *> added;
        for (auto &object : group) {
            if (m_owner.applyDefaults)
                m_owner.applyDefaults(*object);
            added.push_back(object.get());
        }
        m_doc->PushUndo(new CPTUndoPaste(m_doc, added));
        for (auto &object : group)
            m_doc->m_objects.push_back(std::move(object));
        m_doc->m_selection = added;
        emit SelectionChanged();
        Redraw();
        return;
    }
    std::unique_ptr<CPTBase> object;
    switch (m_tool) {
    case toolLine: {
        auto line = std::make_unique<CPTLine>();
        line->SetBounds(QRectF(start, QSizeF(end.x() - start.x(), end.y() - start.y())), 0);
        object = std::move(line);
        break;
    }
    case toolRect:
        object = std::make_unique<CPTRect>();
        object->SetBounds(box, 0);
        break;
    case toolEllipse:
        object = std::make_unique<CPTCircle>();
        object->SetBounds(box, 0);
        break;
    case toolText: {
        CPTTextEditDlg dialog(this);
        const int result = m_runModal ? m_runModal(dialog) : dialog.exec();
        if (result != QDialog::Accepted || dialog.m_strText.isEmpty()) {
            Redraw();
            return;
        }
        object = std::make_unique<CPTLabel>();
        object->SetText(dialog.m_strText);
        object->SetBounds(box, 0);
        break;
    }
    default:
        return;
    }
    if (m_owner.applyDefaults)
        m_owner.applyDefaults(*object);
    CPTBase *raw = object.get();
    m_doc->m_objects.push_back(std::move(object));
    m_doc->PushUndo(new CPTUndoNew(m_doc, raw));
    Select(raw, true);
    Redraw();
}

void CPTView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_doc->m_selection.empty())
        return;
    CPTBase *object = nullptr;
    if (HitTestObjects(event->position().toPoint(), false, false, &object) < 0 || !object || !object->CanEditText())
        return;
    CPTTextEditDlg dialog(this);
    dialog.m_strText = object->GetText();
    const int result = m_runModal ? m_runModal(dialog) : dialog.exec();
    if (result != QDialog::Accepted || dialog.m_strText == object->GetText())
        return;
    m_doc->PushUndo(new CPTUndoText(m_doc, object));
    object->SetText(dialog.m_strText);
    Redraw();
}

void CPTView::ZoomToRect(const QRect &band)
{
    if (band.width() <= 0 || band.height() <= 0)
        return;
    const int g = std::max(1, std::min((m_clientWidth - m_rulerSize) * 100 / band.width(),
                                       (m_clientHeight - m_rulerSize) * 100 / band.height()));
    const QPointF centre = ClientToPage(QPointF(band.center()) + QPointF(0.5, 0.5));
    SetZoom(int(qint64(g) * m_zoom / 100));
    ScrollPageTo(centre, QPointF((m_clientWidth + m_rulerSize) / 2.0, (m_clientHeight + m_rulerSize) / 2.0));
    UpdateScrollBars();
}
