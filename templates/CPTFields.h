#pragma once

#include "templates/CPTText.h"

class CHemraRecordset;
class Database;

// Texts computed when the page is drawn. Each recomputes its text when the page is
// printed, or in the designer while its text is empty (a designer page keeps the text
// it was saved with); in the designer an empty result shows a sample text instead and
// most draw grey.

// The automatic analysis text of the record; always top-aligned.
class CPTAnalyseResult : public CPTLabel
{
    DECLARE_SERIAL(CPTAnalyseResult)

public:
    void Draw(const PTDrawContext &context) override;
    void SetLineAlignment(int) override { m_format.lineAlignment = 0; }
    bool CanEditText() const override { return false; }
    QString GetDescription() const override { return QStringLiteral("分析结果"); }
    static QString SampleText();
};

// The company name of the settings, in its own colour.
class CPTComName : public CPTLabel
{
    DECLARE_SERIAL(CPTComName)

public:
    void Draw(const PTDrawContext &context) override;
    bool CanEditText() const override { return false; }
    QString GetDescription() const override { return QStringLiteral("公司名称"); }
};

// The time of printing.
class CPTPrintTime : public CPTLabel
{
    DECLARE_SERIAL(CPTPrintTime)

public:
    void Draw(const PTDrawContext &context) override;
    bool CanEditText() const override { return false; }
    QString GetDescription() const override { return QStringLiteral("打印时间"); }
};

// The display text of the record's column named by the item name, marked against the
// item's normal range. The item name is only ever looked up among the record's columns.
class CPTFieldValue : public CPTLabel
{
    DECLARE_SERIAL(CPTFieldValue)

public:
    void Serialize(CArchive &ar) override;
    void Draw(const PTDrawContext &context) override;
    bool CanEditText() const override { return false; }
    QString GetDescription() const override { return GetItemName(); }

    void SetItemName(const QString &name);
    QString GetItemName() const;
    const QByteArray &ItemNameBytes() const { return m_itemName; }

protected:
    void CopyTo(CPTBase &other) const override;
    // The recomputing rule and the grey drawing of the computed texts.
    bool wantsRefresh(const PTDrawContext &context) const;
    void drawComputed(const PTDrawContext &context, const QString &sample);
    // N of an item name "全血粘度N"; 0 when it does not match.
    int viscRow() const;

private:
    QByteArray m_itemName;   // stored GBK bytes
};

class CPTFieldNormal : public CPTFieldValue
{
    DECLARE_SERIAL(CPTFieldNormal)

public:
    void Draw(const PTDrawContext &context) override;
    QString GetDescription() const override { return GetItemName() + QStringLiteral("正常值"); }
};

class CPTFieldUnit : public CPTFieldValue
{
    DECLARE_SERIAL(CPTFieldUnit)

public:
    void Draw(const PTDrawContext &context) override;
    QString GetDescription() const override { return GetItemName() + QStringLiteral("单位"); }
};

class CPTFieldShearRate : public CPTFieldValue
{
    DECLARE_SERIAL(CPTFieldShearRate)

public:
    void Draw(const PTDrawContext &context) override;
    QString GetDescription() const override { return GetItemName() + QStringLiteral("切变率"); }
};

class CPTFieldVisc : public CPTFieldValue
{
    DECLARE_SERIAL(CPTFieldVisc)

public:
    void Draw(const PTDrawContext &context) override;
};

class CPTFieldViscNormal : public CPTFieldValue
{
    DECLARE_SERIAL(CPTFieldViscNormal)

public:
    void Draw(const PTDrawContext &context) override;
    QString GetDescription() const override { return GetItemName() + QStringLiteral("正常值"); }
};

// Helpers the record-bound objects and the list reports share.
namespace RecordText {

// The context has a record, open, with rows.
bool IsUsable(const CHemraRecordset *record);
// Male when "性别" is non-zero; raises on a database error.
bool IsMale(const CHemraRecordset &record);
// The value text followed by its mark against the range: "↑", "↓" or two spaces.
QString Marked(const QString &value, const QString &range);
// The range for the sex of the ShearRate row whose rate equals rate taken to two
// decimals (compared as floats); false when there is none. Raises on a database error.
bool FindShearRateRange(Database *db, float rate, bool male, QString *range);

} // namespace RecordText
