/*
 * Rings at once on the UI thread and by queued call from other threads. Without an application
 * object nothing rings, but a positive ms still makes the caller sleep.
 */
#include "platformgui/CGuiSound.h"
#include "platform/QueuedCall.h"

#include <QApplication>
#include <QThread>
#include <chrono>
#include <thread>

void CGuiSound::beep(int, int ms)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread())
        QApplication::beep();
    else if (app)
        QueueCall(app, [] { QApplication::beep(); });
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void InstallGuiSound()
{
    static CGuiSound sound;
    Sound::setInstance(&sound);
}
