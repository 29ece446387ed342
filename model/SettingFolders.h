#pragma once

#include <QString>

class CSettingsStore;

// The folders named in section "Settings" of the workstation's settings, resolved one way
// for every reader: the stored folder with a trailing "/", or the program folder followed
// by the default name when nothing (or an empty text) is stored.
QString ResolveFolderSetting(const CSettingsStore &store, const QString &key, const QString &defaultName,
                             const QString &programFolder);

// The save folder ("SavePath", default "Settings/"), where the calibration and the unit
// settings files lie.
QString SaveFolder(const CSettingsStore &store, const QString &programFolder);
// The same from the workstation's own settings and program folder.
QString SaveFolder();
