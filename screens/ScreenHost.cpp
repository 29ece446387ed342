#include "screens/IScreenHost.h"

#include "document/CHemraDoc.h"
#include "model/TestRecords.h"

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

QColor AppearanceColour()
{
    return g_host ? g_host->AppearanceColour() : QColor(223, 236, 252);
}

std::unique_ptr<CHemraRecordset> GetTestRecord(int serial, QDate date, bool create)
{
    if (g_host)
        return g_host->GetTestRecord(serial, date, create);
    return TestRecords::GetTestRecord(CHemraRecordset::MainDatabase(), serial, date, create, QString());
}

Database *LibraryDatabase()
{
    return g_host ? g_host->LibraryDatabase() : nullptr;
}

} // namespace ScreenHost
