#include "screens/IScreenHost.h"

#include "document/CHemraDoc.h"

#include <QDialog>

namespace {
IScreenHost *g_host = nullptr;
} // namespace

namespace ScreenHost {

IScreenHost *Get()
{
    return g_host;
}

void Set(IScreenHost *host)
{
    g_host = host;
}

CHemraDoc *Document()
{
    return CHemraDoc::instance();
}

int RunModal(QDialog &dialog)
{
    return g_host ? g_host->RunModal(dialog) : dialog.exec();
}

} // namespace ScreenHost
