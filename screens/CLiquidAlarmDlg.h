#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QToolButton;

// The command the alert posts to the main window when it goes: "报警确认" (F12), which
// stops the alarm sound.
inline constexpr int ID_ALARM_ACK_COMMAND = 32874;

// The liquid-level alert "液面警告" (dialog 109 inside the desktop-alert popup): a small
// frameless tool window at the bottom right of the screen, 180/255 opaque and faded in,
// with a small caption and close box, the alarm picture (button 1251) and the message as a
// link (button 1252). Clicking the link or the close box closes it; when it is destroyed
// it posts command 32874 to the main window, once.
class CLiquidAlarmDlg : public QWidget
{
    Q_OBJECT

public:
    static constexpr int IDD = 109;
    static constexpr int IDC_PICTURE = 1251;
    static constexpr int IDC_LINK = 1252;
    static constexpr int kOpacity = 180;   // of 255

    // The message is built from the liquid-sensor bits at this moment and kept.
    explicit CLiquidAlarmDlg(quint32 liquidBits, QWidget *parent = nullptr);
    ~CLiquidAlarmDlg() override;

    // "液面警告！\n\n", a line per problem, "\n按此确认".
    static QString MessageFor(quint32 liquidBits);
    // The alert shown now, or null.
    static CLiquidAlarmDlg *Current();

    QString Message() const { return m_message; }
    QPushButton *Link() const { return m_link; }
    QToolButton *CloseBox() const { return m_closeBox; }
    // Where the alert goes: the bottom right corner of the available area, with a margin.
    static QPoint PlaceIn(const QRect &available, const QSize &size);

private:
    void OnLinkClicked();

    QString m_message;
    QPushButton *m_link = nullptr;
    QToolButton *m_closeBox = nullptr;
};

// Shows the alert unless one is shown already (one at a time), reading the document's
// liquid bits now, and returns at once.
void ShowLiquidAlarm();
