#include "pages/IPageHost.h"

#include <QDialog>

namespace {
IPageHost *g_host = nullptr;
} // namespace

namespace PageHost {

IPageHost *Get()
{
    return g_host;
}

void Set(IPageHost *host)
{
    g_host = host;
}

int RunModal(QDialog &dialog)
{
    return g_host ? g_host->RunModal(dialog) : dialog.exec();
}

QWidget *MainWindow()
{
    return g_host ? g_host->MainWindow() : nullptr;
}

} // namespace PageHost
