#pragma once

#include <QByteArray>
#include <QString>

// Replaces the file at path with bytes through a temporary file in its folder renamed over
// it. Whenever a byte could not be written (a full disk, a size limit) the temporary file
// is dropped and the file keeps what it held: false, with the reason in error.
bool SaveFileWhole(const QString &path, const QByteArray &bytes, QString *error = nullptr);
