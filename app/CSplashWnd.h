#pragma once

#include <QImage>
#include <QWidget>

// The splash window shown while the workstation starts on its own (never inside an
// owner's window): the program's picture with its version, rounded corners.
class CSplashWnd : public QWidget
{
    Q_OBJECT

public:
    static void EnableSplashScreen(bool enable);
    // Does nothing unless enabled and no splash exists.
    static void ShowSplashScreen(QWidget *frame);
    static void HideSplashScreen();
    static CSplashWnd *Current();

    // Bitmap 108 with the version text drawn onto it.
    static QImage Picture(const QString &versionText);

    QImage bitmap;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    explicit CSplashWnd(QWidget *frame);
};
