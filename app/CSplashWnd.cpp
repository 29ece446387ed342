/*
 * Draws a start-up picture in memory and shows it in a frameless window with rounded corners. At
 * most one window is tracked at a time, through pSplash. EnableSplashScreen must come before
 * ShowSplashScreen, since the flag starts false; HideSplashScreen closes the window and lets it
 * delete itself.
 */
#include "app/CSplashWnd.h"

#include "app/AppTitle.h"
#include "brontil/base/CVersion.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>

namespace {

bool bSplashEnabled = false;
// A QPointer turns null by itself when the window is destroyed, for instance together with its
// parent frame.
QPointer<CSplashWnd> pSplash;

constexpr int kWidth = 720;
constexpr int kHeight = 360;
constexpr int kCorner = 34;

// The program's own picture: large enough for the version at (540, 293).
QImage Bitmap108()
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, kHeight);
    sky.setColorAt(0, QColor(24, 62, 120));
    sky.setColorAt(1, QColor(140, 24, 36));
    painter.fillRect(image.rect(), sky);
    // A decay curve across the picture, the analyser's everyday sight.
    QPolygon curve;
    // Falls steeply, then flattens: y is 80 at x = 40, 170 at x = 100, and stays above 260 on the
    // picture, as y grows downwards.
    for (int x = 40; x <= kWidth - 40; x += 8)
        curve << QPoint(x, 80 + int(180 * (1 - 1.0 / (1 + (x - 40) / 60.0))));
    painter.setPen(QColor(255, 255, 255, 90));
    painter.drawPolyline(curve);
    // The program's own font: no further font file is read while the program starts.
    QFont title;
    title.setPixelSize(40);
    painter.setFont(title);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 120, kWidth, 60), Qt::AlignCenter, ApplicationName());
    return image;
}

} // namespace

void CSplashWnd::EnableSplashScreen(bool enable)
{
    bSplashEnabled = enable;
}

CSplashWnd *CSplashWnd::Current()
{
    return pSplash;
}

QImage CSplashWnd::Picture(const QString &versionText)
{
    QImage image = Bitmap108();
    QPainter painter(&image);
    QFont font;
    font.setPixelSize(20);
    painter.setFont(font);
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip;
    // White goes first and black over it one pixel right and down, which leaves a light edge at
    // the upper left of the letters.
    painter.setPen(Qt::white);
    painter.drawText(QRect(540, 293, kWidth - 540, 40), flags, versionText);
    painter.setPen(Qt::black);
    painter.drawText(QRect(541, 294, kWidth - 541, 40), flags, versionText);
    return image;
}

CSplashWnd::CSplashWnd(QWidget *frame)
    : QWidget(frame, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setCursor(Qt::ArrowCursor);
    bitmap = Picture(CVersion().GetProductVersion("Version: %d.%02d"));
    // The size and the mask both come from bitmap, so the picture has to be made first.
    setFixedSize(bitmap.size());
    QPainterPath corners;
    corners.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(bitmap.size())), kCorner / 2, kCorner / 2);
    setMask(QRegion(corners.toFillPolygon().toPolygon()));
    if (QScreen *screen = frame ? frame->screen() : nullptr)
        move(screen->geometry().center() - rect().center());
}

void CSplashWnd::ShowSplashScreen(QWidget *frame)
{
    if (!bSplashEnabled || pSplash)
        return;
    pSplash = new CSplashWnd(frame);
    pSplash->show();
    // Paints at once instead of waiting for the event loop, which may not be running yet during
    // start-up.
    pSplash->repaint();
}

void CSplashWnd::HideSplashScreen()
{
    if (!pSplash)
        return;
    CSplashWnd *splash = pSplash;
    // Cleared before closing, so Current() is null at once, although WA_DeleteOnClose destroys the
    // window only later. The parent is likewise read while the window is certain to exist.
    pSplash = nullptr;
    QWidget *frame = splash->parentWidget();
    splash->close();
    if (frame)
        frame->update();
}

void CSplashWnd::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawImage(0, 0, bitmap);
}
