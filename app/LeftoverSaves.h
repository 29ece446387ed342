#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// A save through a temporary file (QSaveFile) cut short leaves "<name>.XXXXXX" beside the
// file it replaces, the six X drawn from the ASCII letters of both cases. Removes from
// folder the regular files older than before that are named so after an existing file of
// the program: one whose name matches one of saved, the wildcard patterns (case counts) of
// what the program saves there. A word after someone else's file ("Notes.txt.backup")
// stays whatever its case. Returns how many went.
int RemoveLeftoverSaves(const QString &folder, const QStringList &saved, const QDateTime &before);
