/*
 * Shows one small always-on-top alert about the liquid levels and reports to the frame when it
 * goes. ShowLiquidAlarm is the entry: it reads the sensor bits once, builds the window with a text
 * fixed from them, places it in the screen corner and fades it in. While an alert is up, further
 * calls do nothing, so its text does not follow later bits. Closing deletes the window, and its
 * destructor posts the acknowledgement.
 */
#include "screens/CLiquidAlarmDlg.h"

#include "brontil/SongFont.h"
#include "document/CHemraDoc.h"
#include "screens/IScreenHost.h"
#include "screens/ScreenPictures.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The one alert window; null while none is shown.
QPointer<CLiquidAlarmDlg> g_alert;

} // namespace

CLiquidAlarmDlg::CLiquidAlarmDlg(quint32 liquidBits, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_message(MessageFor(liquidBits))
{
    // The acknowledgement depends on this: without it a close would just hide the window, the
    // destructor would not run and g_alert would block the next alert.
    setAttribute(Qt::WA_DeleteOnClose);
    // The alert must not take the keyboard focus from whatever is being typed.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(QStringLiteral("液面警告"));
    setObjectName(QStringLiteral("CLiquidAlarmDlg"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(255, 250, 225));
    setPalette(pal);

    // The small caption: title and close box.
    auto *caption = new QWidget(this);
    // A frameless window gets no title bar from the system, so one is built from widgets. A plain
    // child widget paints its palette colour only with the background fill on.
    caption->setAutoFillBackground(true);
    QPalette captionPal = caption->palette();
    captionPal.setColor(QPalette::Window, QColor(200, 120, 40));
    captionPal.setColor(QPalette::WindowText, Qt::white);
    caption->setPalette(captionPal);
    auto *captionRow = new QHBoxLayout(caption);
    captionRow->setContentsMargins(6, 1, 1, 1);
    auto *title = new QLabel(windowTitle(), caption);
    title->setFont(MakeSongFont(9));
    captionRow->addWidget(title, 1);
    m_closeBox = new QToolButton(caption);
    m_closeBox->setText(QStringLiteral("×"));
    m_closeBox->setAutoRaise(true);
    m_closeBox->setFixedSize(16, 16);
    connect(m_closeBox, &QToolButton::clicked, this, &QWidget::close);
    captionRow->addWidget(m_closeBox);

    auto *picture = new QToolButton(this);
    picture->setObjectName(QString::number(IDC_PICTURE));
    picture->setIcon(QPixmap::fromImage(ScreenPictures::Picture(ScreenPictures::kLiquidAlarm)));
    picture->setIconSize(QSize(32, 32));
    picture->setAutoRaise(true);
    connect(picture, &QToolButton::clicked, this, &CLiquidAlarmDlg::OnLinkClicked);

    m_link = new QPushButton(m_message, this);
    m_link->setObjectName(QString::number(IDC_LINK));
    m_link->setFlat(true);
    m_link->setCursor(Qt::PointingHandCursor);
    m_link->setFont(MakeSongFont(9));
    m_link->setStyleSheet(QStringLiteral("QPushButton { color: rgb(0, 0, 200); text-align: left; border: none; }"
                                         "QPushButton:hover { text-decoration: underline; }"));
    connect(m_link, &QPushButton::clicked, this, &CLiquidAlarmDlg::OnLinkClicked);

    auto *body = new QHBoxLayout;
    body->setContentsMargins(8, 8, 8, 8);
    body->addWidget(picture, 0, Qt::AlignTop);
    body->addWidget(m_link, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addWidget(caption);
    layout->addLayout(body);
    // 160 x 94 dialog units.
    setMinimumSize(240, 150);
}

CLiquidAlarmDlg::~CLiquidAlarmDlg()
{
    // Cleared before the host is told, so Current no longer hands out a window that is being
    // destroyed.
    if (g_alert == this)
        g_alert = nullptr;
    // The host can be absent, in which case no acknowledgement is posted.
    if (IScreenHost *host = ScreenHost::Get())
        host->PostFrameCommand(ID_ALARM_ACK_COMMAND);
}

// The first two bits report a lack when set, the third reports an overflow when clear. So 5 names
// washing liquid 1 alone, 0 names the waste alone, and 4 gives just the heading and the confirm
// line.
QString CLiquidAlarmDlg::MessageFor(quint32 liquidBits)
{
    QString text = QStringLiteral("液面警告！\n\n");
    if (liquidBits & 1u)
        text += QStringLiteral("清洗液1缺液。\n");
    if (liquidBits & 2u)
        text += QStringLiteral("清洗液2缺液。\n");
    if (!(liquidBits & 4u))
        text += QStringLiteral("废液溢出。\n");
    text += QStringLiteral("\n按此确认");
    return text;
}

CLiquidAlarmDlg *CLiquidAlarmDlg::Current()
{
    return g_alert.data();
}

QPoint CLiquidAlarmDlg::PlaceIn(const QRect &available, const QSize &size)
{
    // QRect::bottomRight lies one pixel inside the true edge, which the last term makes up for. An
    // area of 1920 x 1040 at the origin and a 240 x 150 window give (1676, 886), leaving 4 pixels
    // free at the right and bottom.
    return available.bottomRight() - QPoint(size.width() + 4, size.height() + 4) + QPoint(1, 1);
}

void CLiquidAlarmDlg::OnLinkClicked()
{
    // WM_CLOSE is posted: the alert goes after the click has been handled.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void ShowLiquidAlarm()
{
    if (g_alert)
        return;
    CHemraDoc *doc = ScreenHost::Document();
    // Without a document no sensor has reported: the waste bit counts as set (not full).
    const quint32 bits = doc ? doc->nLiquid.load() : 4u;
    IScreenHost *host = ScreenHost::Get();
    auto *alert = new CLiquidAlarmDlg(bits, host ? host->MainWindow() : nullptr);
    // Set before the window is shown, so a call arriving from then on finds it and returns.
    g_alert = alert;
    // The final size is needed first, because PlaceIn measures back from the corner.
    alert->adjustSize();
    // Without a host the alert has no parent, and the primary screen is used.
    QScreen *screen = alert->parentWidget() ? alert->parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (screen)
        alert->move(CLiquidAlarmDlg::PlaceIn(screen->availableGeometry(), alert->size()));
    // Faded in to 180/255 (animation type 3, speed 50).
    alert->setWindowOpacity(0.0);
    alert->show();
    // The animation is a child of the alert, so closing during the fade destroys both together.
    auto *fade = new QPropertyAnimation(alert, "windowOpacity", alert);
    fade->setDuration(250);
    fade->setStartValue(0.0);
    fade->setEndValue(CLiquidAlarmDlg::kOpacity / 255.0);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}
