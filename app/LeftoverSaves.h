#pragma once

#include <QDateTime>
#include <QString>

// A save through a temporary file (QSaveFile) killed half-way leaves "<name>.XXXXXX"
// beside the file it replaces. Removes such files of folder that are older than before:
// a regular file whose name is an existing file's name, a dot and six letters of mixed
// case, as QSaveFile draws them (a suffix in one case or capitalised, such as ".backup",
// is a word someone chose and stays). Returns how many went.
int RemoveLeftoverSaves(const QString &folder, const QDateTime &before);
