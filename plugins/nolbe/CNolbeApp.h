#pragma once

#include "plugins/CPlugInApp.h"

#include "platform/Recordset.h"
#include "plugins/PlugInRecords.h"

#include <array>
#include <optional>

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

// The target's columns of the four viscosities (highest shear rate first), plasma
// viscosity, ESR and haematocrit, the eight derived indices (Null when 0) and the ten
// laboratory values (written only when not 0; a null name skips one).
struct TargetColumns
{
    const char *visc[4];
    const char *plasma;
    const char *esr;
    const char *press;
    const char *indices[8];
    const char *lab[10];
};

// The record of one upload and its Visc rows by descending shear rate.
void OpenSource(int testDataId, PlugIn::CHemraRecordset &record, PlugIn::CViscSet &visc);
// Writes the values that Nolbe and Pastri copy alike into the target's current row.
void CopyValues(Recordset &target, const PlugIn::CHemraRecordset &record, PlugIn::CViscSet &visc,
                const TargetColumns &columns);
// The whole-blood Casson parameters when 全血粘度数据 holds exactly 8 bytes.
std::optional<std::array<float, 2>> ModelParameters(const PlugIn::CHemraRecordset &record);

class CNolbeApp : public PlugIn::CPlugInApp
{
public:
    virtual ~CNolbeApp() = default;
    void InitInstance();
    virtual const char *GetDesc() const { return "导出到Zorvik数据库"; }
    void DoConfig(HWND parent);
    int AutoUpdate() const { return m_bRefresh; }
    // Copies the record into [Checks]: 1 done; failures raise (the export reports them).
    virtual int UploadToTarget(int testDataId);
    // The target database by its path; an empty or missing path fails.
    void OpenTarget(Database &target) const;

    void LoadSettings();
    void SaveSettings() const;

    QString m_strTarget;
    int m_bRefresh = 1;
};

} // namespace Nolbe
