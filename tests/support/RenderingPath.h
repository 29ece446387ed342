#pragma once

#include <QDir>
#include <QPixmap>
#include <QString>
#include <QWidget>

// Where a rendering named name is written for a person to look at: <build>/renderings/.
inline QString RenderingPath(const QString &name)
{
    const QString folder = QStringLiteral(HEMRA_BINARY_DIR "/renderings/");
    QDir().mkpath(folder);
    return folder + name;
}

// Writes the widget's picture to <build>/renderings/<name>.png; false when it cannot.
inline bool SaveRendering(QWidget &widget, const QString &name)
{
    widget.ensurePolished();
    const QPixmap picture = widget.grab();
    return !picture.isNull() && picture.save(RenderingPath(name + QStringLiteral(".png")));
}
