// A workstation that starts, loading its driver modules and plug-ins, and ends. It runs in
// the folders of the calling test (HEMRA_HOME, XDG_CONFIG_HOME inherited), with every
// message box answered by default, so a module may end it where it likes. It prints the
// descriptions of the loaded driver modules and plug-ins, one a line, then each message
// box's text.
//
// hemra_module_child
#include "app/AppFixture.h"
#include "app/CExtDevice.h"
#include "app/CNetDevice.h"
#include "app/FakeDocument.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    CScriptedPrompter prompter;
    CPrompter::setInstance(&prompter);
    int result = 1;
    {
        FakeDocument doc;
        TestApp app;
        app.document = &doc;
        if (app.InitInstance({"/Type", "Bexan"})) {
            for (const auto &driver : app.MainFrame()->devices)
                std::printf("driver %s\n", qUtf8Printable(driver->Description()));
            for (const auto &plugIn : app.MainFrame()->netDevices)
                std::printf("plug-in %s\n", qUtf8Printable(plugIn->Description()));
            result = 0;
        }
        for (const QString &message : prompter.messages())
            std::printf("message %s\n", qUtf8Printable(QString(message).replace(u'\n', u' ')));
    }
    CPrompter::setInstance(nullptr);
    return result;
}
