// A driver module written with Qt that leaves an object of its own class behind, parented
// to the application: its code must stay loaded after the host frees the module.
#include "platform/DriverModule.h"

#include <QCoreApplication>
#include <QObject>

namespace {

class LeftBehind : public QObject
{
public:
    explicit LeftBehind(QObject *parent) : QObject(parent) { setObjectName(QStringLiteral("fakeqt-left-behind")); }
    ~LeftBehind() override { ++destroyed; }
    static inline int destroyed = 0;
};

int g_open = 0;

} // namespace

extern "C" {

int OpenDevice(void)
{
    new LeftBehind(QCoreApplication::instance());
    g_open = 1;
    return 1;
}
int CloseDevice(void) { g_open = 0; return 1; }
void SetCallbackMsg(HWND, UINT) {}
void DoConfig(HWND) {}
const char *GetDevDesc(void) { return "Qt仪"; }
int IsOpen(void) { return g_open; }

}
