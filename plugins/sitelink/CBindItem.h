#pragma once

#include "platform/CObject.h"

#include <QString>
#include <memory>
#include <vector>

class CClassRegistry;
class CViscSet;

namespace PlugIn {
class CHemraRecordset;
}

// The bindings of the site links (Ferrow, Gallin): one workstation value tied to one
// report item of a hospital's HIS or LIS. Stored inside their settings files, so the
// field order and schemas are a file format.
namespace SiteLink {

// What an upload publishes for the refresh: the record and its Visc rows; either may be
// missing.
struct Published
{
    PlugIn::CHemraRecordset *record = nullptr;
    CViscSet *visc = nullptr;
};

class CBindItem : public CObject
{
    DECLARE_SERIAL(CBindItem)

public:
    enum Kind { kColumn = 0, kShearRate = 1, kViscosity = 2 };
    static constexpr int kSchema = 1;

    std::unique_ptr<CBindItem> Clone() const;
    void Refresh(const Published &source);
    // Kind and index from the local field: "全血粘度N" kind 2, "全血切变率N" kind 1, any
    // other text kind 0 with the index kept.
    void ApplyLocalField();

    void Serialize(CArchive &ar) override;

    QString m_strTestNo;        // not stored
    QString m_strItemNo;
    QString m_strPrintOrder;
    QString m_strItemName;
    QString m_strItemCode;
    QString m_strResult;
    QString m_strUnits;
    QString m_strFlag;
    QString m_strInstrument;
    QString m_strResultTime;
    QString m_strRange;         // not stored
    QString m_strReserved;
    QString m_strLocalField;
    QString m_strValue;         // not stored
    qint32 m_nIndex = 0;
    qint32 m_nKind = kColumn;

private:
    void RefreshColumn(const Published &source, bool male);
    void RefreshVisc(const Published &source, bool male);
};

// The bindings of one remote table, owned, in the dialog's order.
class CBindItems : public CObject
{
    DECLARE_SERIAL(CBindItems)

public:
    // Ferrow stores schema 2 with the test kind; Gallin schema 1 without it.
    static constexpr int kSchema = 2;
    // The class of Gallin's sets: stored under the same name with schema 1.
    static const CRuntimeClass withoutTestKindClass;

    std::unique_ptr<CBindItems> Clone() const;
    void RefreshAll(const Published &source);

    void Serialize(CArchive &ar) override;

    std::vector<std::unique_ptr<CBindItem>> m_items;
    QString m_strTableName;
    qint32 m_nType = 1;
    qint32 m_nTestKind = 0;     // 0 血流变, 1 血沉
    // Gallin writes schema 1: no test kind.
    bool m_bWithTestKind = true;
};

// The registry of these classes, for the archives of the plug-in that links them; Gallin
// registers its sets without the test kind.
void RegisterClasses(CClassRegistry &registry, bool withTestKind = true);

// The binding sets of a settings file: a count, then each set as an object.
using BindSets = std::vector<std::unique_ptr<CBindItems>>;
void WriteBindSets(CArchive &ar, const BindSets &sets);
// Appends each set as it is read whole, so a file cut short keeps the sets before the cut.
void ReadBindSets(CArchive &ar, BindSets &sets);

} // namespace SiteLink
