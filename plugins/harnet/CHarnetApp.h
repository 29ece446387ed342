#pragma once

#include "plugins/CPlugInApp.h"

#include <QByteArray>
#include <QDate>
#include <functional>

namespace Odbc {
class CConnection;
}

// Harnet: the examination centre's database over ODBC. A download fills the patient of a
// record from tijian by its barcode (the examination number); an upload writes the
// results into xieliubian, one row per card number and examination date.
namespace Harnet {

class CHarnetApp : public PlugIn::CPlugInApp
{
public:
    const char *GetDesc() const { return "Harnet体检中心"; }

    void InitInstance();
    void DoConfig(HWND parent);
    int Download(int testDataId, int showErrors);
    int Upload(int testDataId, int showErrors);

    // The settings file: signature, version, connect string (its password protected).
    bool ReadSettings(const QByteArray &bytes);
    QByteArray SettingsBytes() const;

    QString m_strConnect;
    QString m_strSettingsPath;
    // Today's date; tests fix it.
    std::function<QDate()> m_today = [] { return QDate::currentDate(); };

private:
    // Connects with the stored string, or through the chooser when there is none.
    // False when the operator cancelled.
    bool Connect(Odbc::CConnection &connection);
    bool m_bDownloading = false;
};

// The age from a birth date "yy-mm-dd" in the year given; -1 when no year can be read.
int AgeFromBirth(const QString &birth, int currentYear);

} // namespace Harnet
