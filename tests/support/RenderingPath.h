#pragma once

#include <QDir>
#include <QString>

// Where a rendering named name is written for a person to look at: <build>/renderings/.
inline QString RenderingPath(const QString &name)
{
    const QString folder = QStringLiteral(HEMRA_BINARY_DIR "/renderings/");
    QDir().mkpath(folder);
    return folder + name;
}
