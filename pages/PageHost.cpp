/*
 * Keeps one host pointer for the whole program; while it is null the wrappers use their fallbacks,
 * so their callers need no null check.
 */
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

int CurrentLevel()
{
    return g_host ? g_host->CurrentLevel() : 0;
}

} // namespace PageHost
