#pragma once

// A transfer module (Vestro, Wixor) loaded with dlopen, its port on a pseudo-terminal with
// the simulated instrument on the other side. The transfer runs inside OpenDevice on this
// thread, waiting on a virtual clock whose sleep hook steps the instrument and the test's
// own actions, so the five-second waits pass at once.
#include "LoadedDriver.h"
#include "brontil/base/SerialPortSettings.h"
#include "platform/CMailbox.h"
#include "platform/CMessageEvent.h"
#include "platform/Clock.h"
#include "platform/DriverModule.h"
#include "support/CScriptedPrompter.h"
#include "support/Pty.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QPushButton>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <gtest/gtest.h>
#include <vector>

// Bytes as the simulated instrument records them, from a list.
inline std::vector<uint8_t> Bytes(std::initializer_list<uint8_t> bytes) { return bytes; }

// Stands for the host's main frame: records what the module sends.
class DeviceWindow : public QObject
{
public:
    struct Message
    {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        DeviceResult result;   // WM_DEVICE_RESULT only
    };
    std::vector<Message> messages;

    bool event(QEvent *event) override
    {
        if (CMessageEvent *message = CMessageEvent::from(event)) {
            Message m {message->message(), message->wParam(), message->lParam(), {}};
            if (m.message == WM_DEVICE_RESULT)
                m.result = *reinterpret_cast<const DeviceResult *>(message->lParam());
            messages.push_back(m);
            return true;
        }
        return QObject::event(event);
    }
};

template <class Peer>
class TransferFixture : public ::testing::Test
{
protected:
    explicit TransferFixture(const char *module) : m_module(module) {}

    void SetUp() override
    {
        SerialPortSettings::setDevicePath(1, pty.slavePath());
        ASSERT_NO_FATAL_FAILURE(driver.Load(m_module));
        clock.setSleepHook([this](quint32) { Step(); });
    }

    // One pass of the product's waiting: the test's action, then the instrument.
    void Step()
    {
        const quint64 now = clock.tickMs() - start;
        sawOpen = sawOpen && driver.isOpen() == 1;
        if (whileWaiting)
            whileWaiting(now);
        peer->Poll(now);
    }
    // Runs one transfer to its end; the instrument's last bytes are taken.
    int Transfer(UINT message)
    {
        driver.setCallback(CMailbox::handleOf(&window), message);
        start = clock.tickMs();
        sawOpen = true;
        const int opened = driver.open();
        peer->Drain();
        return opened;
    }

    // The wait dialog, when it is up.
    static QWidget *WaitDialog()
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (widget->windowTitle() == QStringLiteral("请稍候") && widget->isVisible())
                return widget;
        }
        return nullptr;
    }
    static bool PressCancel()
    {
        QWidget *dialog = WaitDialog();
        if (!dialog)
            return false;
        for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
            if (button->text() == QStringLiteral("取消")) {
                button->click();
                return true;
            }
        }
        return false;
    }
    static QList<CScriptedPrompter::Call> Boxes() { return TestEnv::prompter().calls(); }

    const char *m_module;
    Pty pty;
    std::unique_ptr<Peer> peer = std::make_unique<Peer>(pty);   // a test may start afresh
    DeviceWindow window;
    VirtualClock clock;
    ClockOverride clockOverride {clock};
    std::function<void(quint64)> whileWaiting;   // the test's action at a virtual time
    quint64 start = 0;
    bool sawOpen = false;   // IsOpen answered 1 at every step of the transfer
    LoadedDriver driver;   // unloaded before the clock override ends
};
