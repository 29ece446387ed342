/*
 * Builds a template path, lets mkstemp create the file and closes the descriptor at once, so the
 * caller gets a path alone, opens the file by name and removes it.
 */
#include "analyser/MakeTempFileName.h"

#include "analyser/AnalyserLog.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <stdlib.h>
#include <unistd.h>

QString MakeTempFileName(const QString &folder)
{
    QString dir = folder.isEmpty() ? QDir::tempPath() : folder;
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    // mkstemp makes the name unpredictable and the file the caller's alone.
    QByteArray name = QFile::encodeName(dir + QStringLiteral("TMPXXXXXX"));
    // mkstemp writes its six characters over the X's inside name, so the same array holds the real
    // path afterwards.
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        qCWarning(lcAnalyser).noquote() << "no temporary file in" << dir << ":" << std::strerror(errno);
        return QString();
    }
    ::close(fd);
    return QFile::decodeName(name);
}
