#pragma once

#include "plugins/CPlugInApp.h"

#include "platform/CObject.h"

#include <QString>
#include <memory>
#include <optional>
#include <vector>

class CClassRegistry;
class CViscSet;

namespace PlugIn {
class CHemraRecordset;
}

namespace Odbc {
class CConnection;
}

// Lomar: configured rows inserted into any ODBC source, one row per binding set.
namespace Lomar {

class CLomarApp;

class CBindItem : public CObject
{
    DECLARE_SERIAL(CBindItem)

public:
    enum Kind { kColumn = 0, kShearRate = 1, kViscosity = 2 };
    static constexpr int kSchema = 1;

    std::unique_ptr<CBindItem> Clone() const;
    void FetchValue(const CLomarApp &app);
    void Serialize(CArchive &ar) override;

    QString m_strRemoteField;
    QString m_strLocalField;
    QString m_strValue;   // not stored
    qint32 m_nIndex = 0;
    qint32 m_nKind = kColumn;
};

class CBindItems : public CObject
{
    DECLARE_SERIAL(CBindItems)

public:
    static constexpr int kSchema = 1;

    std::unique_ptr<CBindItems> Clone() const;
    void Serialize(CArchive &ar) override;
    // The insertion with one '?' per binding and its values (an empty value as NULL);
    // names quoted with quote, since they come from the operator.
    QString BuildInsert(const QString &quote, QVariantList &values) const;

    std::vector<std::unique_ptr<CBindItem>> m_items;
    QString m_strTableName;
};

void RegisterClasses(CClassRegistry &registry);
// The driver's identifier quote character of a connection handle; blank when it has none.
QString IdentifierQuote(void *connection);
// The quote the upload puts names in on the source of connect: its driver's, asked over a
// connection of its own. Nothing, with the reason in error, when the source cannot be
// reached.
std::optional<QString> SourceQuote(const QString &connect, QString *error = nullptr);
// A name quoted with quote, an inner quote doubled; no quoting when quote is blank.
QString QuoteName(const QString &name, const QString &quote);
// A table name typed or stored by the operator goes into the statement only as names:
// each dot-separated part is one name, either plain (quoted here, and with a driver that
// has no quote only letters, digits and '_') or one whole name in brackets or in the
// driver's quotes, with nothing after it. The parts as they go into the statement; empty,
// with the reason in why, when the name is refused.
QStringList TableNameParts(const QString &table, const QString &quote, QString *why = nullptr);
// The parts joined; a refused name raises PlugInError with the reason.
QString QuoteTableName(const QString &table, const QString &quote);

class CLomarApp : public PlugIn::CPlugInApp
{
public:
    void InitInstance();
    const char *GetDesc() const { return "ODBC 驱动程序"; }
    // "ODBC配置" over parent; OK replaces the configuration and writes "Lomar.config".
    void DoConfig(HWND parent);
    // 1 done, 0 failed or cancelled; failures raise (the export reports them).
    int UploadBindings(int testDataId);

    bool ReadSettings(const QByteArray &bytes);
    QByteArray SettingsBytes() const;
    void SaveSettings() const;
    QString TextOf(const class DaoValue &value) const;

    QString m_strConnect;
    int m_bSexAsNumber = 0;
    std::vector<std::unique_ptr<CBindItems>> m_sets;
    QString m_strSettingsPath;
    PlugIn::CHemraRecordset *m_pRecord = nullptr;
    CViscSet *m_pVisc = nullptr;
};

} // namespace Lomar
