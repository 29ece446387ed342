#pragma once

#include "platform/CObject.h"

#include <QString>
#include <memory>
#include <vector>

class CViscSet;

namespace PlugIn {
class CHemraRecordset;
}

// The bindings of the text-export family (Jastel's export lines, Ivren's exchange lines):
// one workstation value with the code and English name the outside system knows it by.
namespace TextExport {

// Which plug-in's refresh and line a binding follows.
enum class Flavour { Jastel, Ivren };

// What an upload publishes for the refresh: the record and its Visc rows (either may be
// missing), and the plug-in whose line is written.
struct Published
{
    PlugIn::CHemraRecordset *record = nullptr;
    CViscSet *visc = nullptr;
    Flavour flavour = Flavour::Jastel;
};

class CBindItem : public CObject
{
    DECLARE_SERIAL(CBindItem)

public:
    enum Kind { kColumn = 0, kShearRate = 1, kViscosity = 2 };
    static constexpr int kSchema = 1;

    std::unique_ptr<CBindItem> Clone() const;
    // Fills the record's members from what is published. Everything refreshed is emptied
    // first, so a value that cannot be read is written empty (flag "0"), never another
    // record's.
    void Refresh(const Published &source);
    // The output line, "\n" included.
    QString FormatLine(Flavour flavour) const;

    void Serialize(CArchive &ar) override;

    // Stored in this order.
    QString m_strKey;        // 序号 (Jastel) or 条码 (Ivren)
    QString m_strCode;       // the outside system's item code
    QString m_strDisplay;
    QString m_strEnglish;
    QString m_strValue;
    QString m_strUnit;
    QString m_strSpare;      // never filled: the empty field of the exchange line
    QString m_strLow;
    QString m_strHigh;
    QString m_strFlag;
    QString m_strDoctor;
    QString m_strDate;
    QString m_strDBName;     // the item: an Items name, "全血粘度N" or "结果分析"
    QString m_strValueText;  // not stored
    qint32 m_nIndex = 0;     // Visc row of kinds 1 and 2, from the lowest shear rate
    qint32 m_nKind = kColumn;

private:
    void RefreshColumn(const Published &source, bool male);
    void RefreshVisc(const Published &source, bool male);
};

// The bindings in output order, owned; plus a number that is 1 in every set.
class CBindItems : public CObject
{
    DECLARE_SERIAL(CBindItems)

public:
    static constexpr int kSchema = 1;

    std::unique_ptr<CBindItems> Clone() const;
    void RefreshAll(const Published &source);
    // The first binding of that item name (compared without case), or null.
    CBindItem *FindByDBName(const QString &name) const;

    void Serialize(CArchive &ar) override;

    std::vector<std::unique_ptr<CBindItem>> m_items;
    qint32 m_nFlag = 1;
};

// The stored name of the analysis binding and the viscosity entries' names.
inline const QString kAnalysisItem = QStringLiteral("结果分析");
QString ViscosityItemName(int index);   // "全血粘度1" for index 0

} // namespace TextExport
