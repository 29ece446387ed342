#pragma once

#include "plugins/CPlugInApp.h"
#include "plugins/PlugInRecords.h"

#include <QByteArray>
#include <QStringList>

// Mervik: one text frame per uploaded record over a serial line, the chosen items one a
// line between STX and ETX, in GBK.
namespace Mervik {

// Items that are tested and not of the class 系统, in [Order].
class CItemSet : public PlugIn::CItemSet
{
public:
    explicit CItemSet(Database *db);
    void OpenTested();
};

class CMervikApp : public PlugIn::CPlugInApp
{
public:
    // Port values from the settings, the item list from the file beside the module and
    // the default Data.mdb; done by the module's load.
    void InitInstance();

    const char *GetDesc() const { return "RS232 驱动程序"; }
    // The port dialog over the parent window; OK writes the port values.
    void DoConfig(HWND parent);
    // Builds and sends the record's frame: 1 sent, 0 failed.
    int SendFrame(int testDataId, int showMessages);

    // The record's frame from STX to ETX; the item list filled from the items when empty.
    // Database failures raise DaoException.
    QByteArray BuildFrame(int testDataId);

    void LoadPortSettings();
    void SavePortSettings() const;
    // The item list file: read silently (an unreadable file empties the list); written
    // anew, false when it cannot be.
    void LoadItems();
    bool SaveItems() const;
    // The upload-item chooser over the parent; OK takes its list and saves it at once.
    void RunUploadDialog(QWidget *parent);
    // The names of every row of Mervik's item set, for the chooser and an empty list.
    QStringList ItemNames(Database *db) const;

    QString m_strItemsPath;
    QStringList m_strItems;
    int m_nPort = 0;
    int m_nBaud = 9600;
    int m_nDataBits = 8;
    int m_nParity = 0;
    int m_nStopBits = 0;
};

// The curve's shear rates (1/s).
inline constexpr float kCurveRates[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 20, 30, 40, 50,
                                        60, 70, 80, 90, 100, 150, 200};

} // namespace Mervik
