/*
 * Works the folder out anew on each call; a HEMRA_HOME that is set but empty counts as unset.
 */
#include "platform/ProgramFolder.h"

#include <QCoreApplication>

QString ProgramFolder()
{
    QString folder = qEnvironmentVariable("HEMRA_HOME");
    if (folder.isEmpty())
        folder = QCoreApplication::applicationDirPath();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}
