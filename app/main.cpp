// The workstation program: everything lives in the workstation library.
#include "app/AppLocale.h"
#include "app/CHemraApp.h"
#include "app/QuitSignals.h"
#include "platformgui/CGuiPrompter.h"
#include "platformgui/CGuiSound.h"

#include <QApplication>
#include <clocale>

int main(int argc, char **argv)
{
    QApplication qapp(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QuitSignals::Install(&qapp);
    SetApplicationTitle();
    InstallOperatorLocale();
    InstallQtTranslation();
    InstallGuiPrompter();
    InstallGuiSound();

    int result = 0;
    {
        CHemraApp app;
        QStringList arguments = QApplication::arguments();
        arguments.removeFirst();
        // The messages of a failed start have been shown; the status says it failed,
        // unless the start was cut short by a termination signal.
        if (!app.InitInstance(arguments))
            return QuitSignals::Received() ? 0 : 1;
        if (!QuitSignals::Received())
            result = QApplication::exec();
        app.ExitInstance();
    }
    return result;
}
