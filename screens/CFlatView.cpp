/*
 * Draws the instrument picture with its tray and position icons, and turns mouse input on it into
 * document selections and menu commands. Coordinates pass through three spaces: viewport, picture
 * (unscaled, scroll offset added) and tray (picture minus kTrayOrigin), so drawing, hit testing
 * and invalidation must share the same scale and offset. Document notices arrive in OnUpdate,
 * which moves the selection, starts the blinking and invalidates a position; the next paint then
 * asks IconOf what to show. The blink phase links the blink timer to IconOf, and the last drawn
 * temperature links painting to the temperature timer.
 */
#include "screens/CFlatView.h"

#include "brontil/SongFont.h"
#include "document/CHemraDoc.h"
#include "model/ModelTable.h"
#include "screens/CItemMenuEx.h"
#include "screens/ScreenPictures.h"
#include "screens/TrayGeometry.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

using namespace TrayGeometry;

CFlatView::CFlatView(QWidget *parent, CHemraDoc *doc)
    : QAbstractScrollArea(parent), m_doc(doc ? doc : CHemraDoc::instance()), m_count(GetPositionCount())
{
    using namespace ScreenPictures;
    // Any count other than 45 or 60 takes the 90-position tray picture.
    m_trayId = m_count == 45 ? kTray45 : m_count == 60 ? kTray60 : kTray90;
    m_fullSize = SizeOf(kInstrument);
    setFrameShape(QFrame::NoFrame);
    // Without tracking, move events arrive only while a button is held, and the hand cursor would
    // not follow a plain hover.
    viewport()->setMouseTracking(true);
    // Single shot, because the shown and hidden parts of the cycle differ in length and
    // OnBlinkTimer restarts it with the next one.
    m_blinkTimer.setSingleShot(true);
    connect(&m_blinkTimer, &QTimer::timeout, this, &CFlatView::OnBlinkTimer);
    m_temperatureTimer.setInterval(kTemperatureMs);
    connect(&m_temperatureTimer, &QTimer::timeout, this, &CFlatView::OnTemperatureTimer);
    if (m_doc)
        m_doc->AddView(this);
}

CFlatView::~CFlatView()
{
    // The guarded pointer turns null if the document is destroyed first, and then there is nothing
    // to unregister from.
    if (m_doc)
        m_doc->RemoveView(this);
}

// Picks up work already under way when the view appears: if the head of the queue is in state 5 it
// is selected and blinking starts, without waiting for a notice. Temperature polling also begins
// here, not in the constructor.
void CFlatView::OnInitialUpdate()
{
    UpdateScrollBars();
    if (m_doc && !m_doc->queue.IsEmpty()) {
        const int head = int(m_doc->queue[0]);
        if (CHole *hole = m_doc->GetHole(head); hole && hole->nState == 5) {
            SelectHole(head);
            SetBlink(true);
        }
    }
    m_temperatureTimer.start();
}

QPoint CFlatView::Offset() const
{
    return QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

void CFlatView::SetFitToView(bool fit)
{
    m_fit = fit;
    if (fit) {
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    UpdateScrollBars();
    viewport()->update();
}

QRect CFlatView::ToViewport(const QRect &rect) const
{
    const QRect shifted = rect.translated(-Offset());
    if (m_scale == 1.0)
        return shifted;
    // Rounds outwards so that a partly covered pixel is included: at scale 0.5 a left edge of 101
    // becomes 50.5 and then 50. Rounding inwards would leave stale edges after an icon is
    // repainted.
    return QRectF(shifted.x() * m_scale, shifted.y() * m_scale, shifted.width() * m_scale,
                  shifted.height() * m_scale)
        .toAlignedRect();
}

// Sets the scale and the scroll ranges together, since both depend on the viewport size. Fitting
// only shrinks: an 800 x 600 picture in a 400 x 450 view gets min(0.5, 0.75) = 0.5, while a larger
// view keeps 1.0.
void CFlatView::UpdateScrollBars()
{
    const QSize full = FullSize();
    const QSize view = viewport()->size();
    m_scale = 1.0;
    if (m_fit && !view.isEmpty() && (view.width() < full.width() || view.height() < full.height()))
        m_scale = std::min(double(view.width()) / full.width(), double(view.height()) / full.height());
    if (m_fit) {
        // Zero ranges force the offset to (0, 0), so a fitted picture starts at the viewport's
        // corner.
        horizontalScrollBar()->setRange(0, 0);
        verticalScrollBar()->setRange(0, 0);
        return;
    }
    horizontalScrollBar()->setRange(0, std::max(0, full.width() - view.width()));
    horizontalScrollBar()->setPageStep(view.width());
    verticalScrollBar()->setRange(0, std::max(0, full.height() - view.height()));
    verticalScrollBar()->setPageStep(view.height());
}

void CFlatView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

int CFlatView::HitTest(QPoint viewportPoint) const
{
    // The reverse of ToViewport: the scale is undone first, then the offset added. At scale 0.5
    // viewport x 100 is picture x 200.
    const QPoint picture = (QPointF(viewportPoint) / m_scale).toPoint() + Offset();
    return TrayGeometry::HitTest(m_count, picture - kTrayOrigin);
}

QRect CFlatView::IconRect(int index) const
{
    return ToViewport(IconBox(m_count, index).translated(kTrayOrigin));
}

// A negative index repaints the whole viewport, which also covers the case where no position was
// selected before. The extra pixel on the right and bottom matches the test in paintEvent.
void CFlatView::InvalidateHole(int index)
{
    if (index < 0)
        viewport()->update();
    else
        viewport()->update(IconRect(index).adjusted(0, 0, 1, 1));
}

void CFlatView::SelectHole(int index)
{
    if (!m_doc || index == m_doc->nCurrentHole)
        return;
    // The old position must be invalidated before the document changes nCurrentHole, or its index
    // would be lost.
    InvalidateHole(m_doc->nCurrentHole);
    m_doc->SelectHole(index);
    InvalidateHole(index);
}

// Starting begins with the hidden phase, so the icons vanish for 200 ms and then show for 800 ms.
// Stopping leaves the phase true, since IconOf would otherwise keep hiding the icons. Neither case
// repaints; that is left to the caller.
void CFlatView::SetBlink(bool on)
{
    if (on) {
        m_phase = false;
        m_blinkTimer.start(kBlinkOffMs);
    } else {
        m_blinkTimer.stop();
        m_phase = true;
    }
}

void CFlatView::OnBlinkTimer()
{
    if (!m_doc || m_doc->queue.IsEmpty() || int(m_doc->queue[0]) < 0) {
        SetBlink(false);
        viewport()->update();
        return;
    }
    m_phase = !m_phase;
    m_blinkTimer.start(m_phase ? kBlinkOnMs : kBlinkOffMs);
    // Repaints the run of positions in states 2 to 5 at the front of the queue and stops at the
    // first other one: for states 5, 3, 1, 2 the first two are repainted.
    for (int i = 0; i < m_doc->queue.GetSize(); ++i) {
        CHole *hole = m_doc->GetHole(int(m_doc->queue[i]));
        if (!hole || hole->nState < 2 || hole->nState > 5)
            break;
        InvalidateHole(hole->nIndex);
    }
}

void CFlatView::OnTemperatureTimer()
{
    // Compares with the value stored when the temperature was last drawn, so an unchanged reading
    // costs no repaint.
    if (m_doc && m_doc->fTemperature.load() != m_lastTemperature)
        viewport()->update(ToViewport(kTemperatureBox));
}

int CFlatView::IconOf(int index) const
{
    const CHole *hole = m_doc ? m_doc->GetHole(index) : nullptr;
    if (!hole)
        return 0;
    using namespace ScreenPictures;
    // State 1 shows its icon steadily, while states 2 to 5 lose it in the hidden phase. State 6
    // shows the result icon, and any other state shows none.
    if (hole->nState >= 1 && hole->nState <= 5) {
        if (hole->nState >= 2 && !m_phase)
            return 0;
        return SampleKind(hole->nCode) != 0 ? kIconPlasma : kIconWholeBlood;
    }
    if (hole->nState == 6)
        return hole->bOverLimit ? kIconOverLimit : kIconDone;
    return 0;
}

void CFlatView::DrawHole(QPainter &painter, int index)
{
    // The icon id doubles as an array index once kIconWholeBlood is subtracted, so the ids IconOf
    // returns must stay within the four consecutive ones LoadPictures reads.
    const int icon = IconOf(index);
    if (icon)
        painter.drawImage(IconBox(m_count, index).topLeft(), m_icons[icon - ScreenPictures::kIconWholeBlood]);
}

void CFlatView::LoadPictures()
{
    // A non-null instrument picture marks everything as loaded, so later paints return here.
    if (!m_instrument.isNull())
        return;
    using namespace ScreenPictures;
    m_instrument = Picture(kInstrument);
    {
        // The tray is drawn into the instrument picture once.
        QPainter painter(&m_instrument);
        painter.drawImage(kTrayOrigin, Picture(m_trayId));
    }
    for (int i = 0; i < 4; ++i)
        m_icons[i] = Picture(kIconWholeBlood + i);
    if (HasOverlay())
        m_overlay = Picture(kTrayOverlay90);
}

void CFlatView::paintEvent(QPaintEvent *event)
{
    LoadPictures();
    QPainter painter(viewport());
    const QPoint offset = Offset();
    QRect clip = event->rect();
    if (m_scale != 1.0) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.scale(m_scale, m_scale);
        // The exposed area is brought back to unscaled coordinates, because all the tests and
        // drawing below use them.
        clip = painter.transform().inverted().mapRect(QRectF(clip)).toAlignedRect();
    }
    // The picture one to one; right of and below it the picture's top-left 26 x 26 square.
    const QRect picture(-offset, m_instrument.size());
    const QImage tile = m_instrument.copy(0, 0, 26, 26);
    // The tile origin includes the scroll offset, which ties the pattern to the picture and not to
    // the exposed area. At offset 10, viewport x 30 starts at 40, that is 14 pixels into a
    // 26-pixel tile, so partial repaints join without seams.
    if (!picture.contains(clip))
        painter.drawTiledPixmap(clip, QPixmap::fromImage(tile), clip.topLeft() + offset);
    painter.drawImage(picture.topLeft(), m_instrument);

    painter.save();
    // From here to the restore, coordinates are relative to the tray, as IconBox gives them.
    painter.translate(kTrayOrigin - offset);
    const QRect trayClip = clip.translated(offset - kTrayOrigin);
    if (QRect(QPoint(0, 0), QSize(492, 493)).intersects(trayClip)) {
        for (int i = 0; i < m_count; ++i) {
            if (IconBox(m_count, i).adjusted(0, 0, 1, 1).intersects(trayClip))
                DrawHole(painter, i);
        }
        // Drawn after the icons so that it lies over them.
        if (!m_overlay.isNull())
            painter.drawImage(QPoint(0, 0), m_overlay);
    }
    painter.restore();

    if (m_doc && m_doc->pCmd) {
        // Remembers exactly the value being drawn, for the comparison in OnTemperatureTimer.
        m_lastTemperature = m_doc->fTemperature.load();
        QFont font = MakeSongFont(12);
        font.setFamily(QStringLiteral("新宋体"));
        font.setPixelSize(16);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(kTemperatureBox.translated(-offset), Qt::AlignCenter,
                         QString::asprintf("%4.1f℃", double(m_lastTemperature)));
    }
}

void CFlatView::mouseMoveEvent(QMouseEvent *event)
{
    if (HitTest(event->position().toPoint()) >= 0)
        viewport()->setCursor(Qt::PointingHandCursor);
    else
        viewport()->unsetCursor();
    QAbstractScrollArea::mouseMoveEvent(event);
}

void CFlatView::mouseReleaseEvent(QMouseEvent *event)
{
    const int index = HitTest(event->position().toPoint());
    if (index < 0 || !m_doc)
        return;
    if (event->button() == Qt::LeftButton) {
        SelectHole(index);
    } else if (event->button() == Qt::RightButton) {
        SelectHole(index);
        // The menu's bottom-left corner at the icon's top-left corner.
        const QPoint corner = viewport()->mapToGlobal(IconRect(index).topLeft());
        const bool shift = event->modifiers() & Qt::ShiftModifier;
        // Stays 0 when the menu cannot be built, the same value as a dismissed menu.
        unsigned id = 0;
        if (MenuHook) {
            id = MenuHook(index, corner);
        } else {
            CItemMenuEx menu(this);
            if (menu.Build()) {
                // The size hint is needed before the menu is shown, so its style must be applied
                // first. With the corner at y 300 and a height of 120 the menu opens at y 180.
                menu.ensurePolished();
                id = menu.Track(corner - QPoint(0, menu.sizeHint().height()));
            }
        }
        // Shift as the last input event (the menu's click) had it.
        const bool shiftNow = shift || (QApplication::keyboardModifiers() & Qt::ShiftModifier);
        CItemMenuEx::RunPositionCommand(*m_doc, index, id, shiftNow);
    }
}

void CFlatView::OnUpdate(IDocumentView *, int hint, void *payload)
{
    if (hint != CHemraDoc::HINT_POSITION_STATE || !m_doc)
        return;
    const int p = PayloadIndex(payload);
    // With work still queued, a position reaching state 6 passes the selection to the head of the
    // queue, and the head reaching state 5 restarts the blink cycle. The changed position is
    // repainted in either case.
    if (!m_doc->queue.IsEmpty()) {
        const CHole *hole = m_doc->GetHole(p);
        if (hole && hole->nState == 6)
            SelectHole(int(m_doc->queue[0]));
        if (hole && int(m_doc->queue[0]) == p && hole->nState == 5)
            SetBlink(true);
    }
    InvalidateHole(p);
}
