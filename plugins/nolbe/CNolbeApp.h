#pragma once

#include "plugins/CPlugInApp.h"

#include "platform/Recordset.h"

// Nolbe: every stored record copied into the table [Checks] of the Zorvik database, a
// SQLite file, one row a record found by its date and number.
namespace Nolbe {

// The Zorvik table [Checks]; its columns are read and written by name.
class CZorvikSet : public Recordset
{
public:
    explicit CZorvikSet(Database *db) : Recordset(db) {}
    QString GetDefaultSQL() const override { return QStringLiteral("[Checks]"); }
};

// value × 100 + 0.5, truncated, / 100, as a 32-bit float.
float Round2(float value);

class CNolbeApp : public PlugIn::CPlugInApp
{
public:
    void InitInstance();
    const char *GetDesc() const { return "导出到Zorvik数据库"; }
    void DoConfig(HWND parent);
    int AutoUpdate() const { return m_bRefresh; }
    // Copies the record into [Checks]: 1 done; failures raise (the export reports them).
    int UploadToTarget(int testDataId);

    void LoadSettings();
    void SaveSettings() const;

    QString m_strTarget;
    int m_bRefresh = 1;
};

} // namespace Nolbe
