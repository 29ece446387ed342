#pragma once

#include "plugins/CPlugInApp.h"
#include "plugins/PlugInRecords.h"
#include "plugins/kobrin/Workbook.h"

#include <QDate>
#include <QStringList>
#include <memory>

// Kobrin: test results backed up into .xlsx workbooks, a sheet named by the date per
// manual upload batch, one row per result item of every record.
namespace Kobrin {

// The items that have a result column, the class 系统 excluded; by class and order.
class CItemSet : public PlugIn::CItemSet
{
public:
    explicit CItemSet(Database *db);
    // Reopens the set on the items of one class that have a result column.
    void OpenBasicInfo();
};

class CKobrinApp : public PlugIn::CPlugInApp
{
public:
    CKobrinApp();
    ~CKobrinApp() override;

    // Reads "Kobrin.config" from the settings folder; done by the module's load.
    void InitInstance();

    const char *GetDesc() const { return "导出到Kobrin"; }
    // The configuration dialog; OK stores the settings and rewrites "Kobrin.config".
    void DoConfig(HWND parent);

    int BeginUpload(int showMessages);
    // Database failures raise: the export shows them only when showMessages is set.
    int Upload(int testDataId, int showMessages);
    int EndUpload();

    // The settings file: read silently (the values read so far stay), written silently.
    void LoadSettings();
    bool SaveSettings() const;
    // Appends the names of every row of Kobrin's item set, for the upload-item chooser;
    // a database failure raises with the names read so far appended.
    void ItemNames(QStringList &names) const;

    // The date that names sheets and files; today unless a test fixed one.
    QDate Today() const { return m_today.isValid() ? m_today : QDate::currentDate(); }

    int m_nMode = 0;
    QString m_strFile;
    QString m_strFolder;
    QStringList m_strItems;
    QString m_strSettingsPath;
    QDate m_today;

    // The batch: its workbook, where it is saved, and the next row of its backup sheet.
    std::unique_ptr<Workbook> m_workbook;
    QString m_strWorkbookPath;
    int m_nRow = 1;

private:
    // Opens or creates the batch's workbook and its backup sheet; the error, else empty.
    QString StartWorkbook(const QString &date);
    // Writes the cells from column 1 into the current row and moves to the next.
    bool WriteRow(const QStringList &cells);
    // Shows the writer's message whatever the caller's flag; the call fails.
    int WorkbookFailed(const QString &message);
};

} // namespace Kobrin
