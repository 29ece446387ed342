// IvrenImport: logs an operator of the workstation in and starts Ivren's import of the
// day's patients, without the workstation running.
#include "importtool/CIvrenImportDlg.h"
#include "platformgui/CGuiPrompter.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(CIvrenImportDlg::kApplication);
    InstallGuiPrompter();
    CIvrenImportDlg dialog(QCoreApplication::applicationDirPath() + u'/');
    dialog.OnInitDialog();
    dialog.exec();
    return 0;
}
