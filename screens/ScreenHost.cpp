/*
 * Lets the screens reach the application around them through one global host pointer, and gives
 * many of those calls a fallback for when no host is set. The IScreenHost bodies are defaults that
 * a host may override; the ScreenHost functions are what the screens call.
 */
#include "screens/IScreenHost.h"

#include "document/CHemraDoc.h"
#include "model/TestRecords.h"

#include "model/AppSettings.h"
#include "platform/CPrompter.h"
#include "platform/CSettingsStore.h"

#include <QDialog>
#include <QToolTip>
#include <QWidget>

namespace {
// Not owned: whoever calls Set keeps the host alive, and must set null before destroying it.
IScreenHost *g_host = nullptr;
} // namespace

QWidget *IScreenHost::CreateCentralView(const QString &, int)
{
    return nullptr;
}

namespace {

// Shared by the host's default and the path without a host, so both give the same answer.
bool AllowDeleteSetting()
{
    const CSettingsStore store(CSettingsStore::kWorkstation);
    return store.GetProfileInt(AppSettings::kSettings, AppSettings::kAllowDelete, AppSettings::kAllowDeleteDefault) != 0;
}

} // namespace

bool IScreenHost::AllowDelete() const
{
    return AllowDeleteSetting();
}

int IScreenHost::PrintRecordList(CHemraRecordset *, const PrintAdvance &)
{
    return 0;
}

bool IScreenHost::ExportRecord(CHemraRecordset *, const QString &)
{
    return false;
}

int IScreenHost::UploadRecords(const QList<int> &)
{
    return 0;
}

void IScreenHost::ShowRepeatability(const QList<std::array<float, 2>> &, const QString &text)
{
    // A host without the repeatability page shows its text alone.
    AfxMessageBox(text, MB_OK | MB_ICONINFORMATION);
}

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

bool AllowDelete()
{
    if (g_host)
        return g_host->AllowDelete();
    return AllowDeleteSetting();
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

void ShowNote(const QString &text, QWidget *widget)
{
    // The host answers true when it has shown the text itself. Otherwise a tool tip appears just
    // below the widget's lower left corner, and with no widget either the note is dropped.
    if (g_host && g_host->ShowStatusText(text))
        return;
    if (widget)
        QToolTip::showText(widget->mapToGlobal(QPoint(0, widget->height())), text, widget);
}

} // namespace ScreenHost
