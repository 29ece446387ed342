/*
 * Turns a stored folder setting into a path that a file name can be appended to directly.
 */
#include "model/SettingFolders.h"

#include "model/AppSettings.h"
#include "platform/CSettingsStore.h"
#include "platform/ProgramFolder.h"

QString ResolveFolderSetting(const CSettingsStore &store, const QString &key, const QString &defaultName,
                             const QString &programFolder)
{
    QString folder = store.GetProfileString(AppSettings::kSettings, key);
    // The default is joined without a separator, so programFolder must already end in "/".
    if (folder.isEmpty())
        folder = programFolder + defaultName;
    // "D:/Data" becomes "D:/Data/"; a text that already ends in "/" stays unchanged.
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

QString SaveFolder(const CSettingsStore &store, const QString &programFolder)
{
    return ResolveFolderSetting(store, AppSettings::kSavePath, QStringLiteral("Settings/"), programFolder);
}

QString SaveFolder()
{
    return SaveFolder(CSettingsStore(CSettingsStore::kWorkstation), ProgramFolder());
}
