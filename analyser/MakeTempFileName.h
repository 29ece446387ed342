#pragma once

#include <QString>

// Creates a new, empty file "TMP" + six unique characters (mode 0600) in the folder, or
// in the system's temporary folder when the folder is empty, and returns its path; an
// empty string when it could not be made.
QString MakeTempFileName(const QString &folder = QString());
