#pragma once

#include <QDir>
#include <QGuiApplication>
#include <QList>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QString>
#include <QWidget>

#include <algorithm>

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

// Writes the screen as a desktop would show these windows, the first lowest: each at its
// place, under a title bar of a common height (the test platform's frames are thin), to
// <build>/renderings/<name>.png.
inline bool SaveScreenRendering(const QList<QWidget *> &windows, const QString &name)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return false;
    QPixmap picture(screen->size());
    picture.fill(QColor(58, 110, 165));
    QPainter painter(&picture);
    for (QWidget *window : windows) {
        const QRect frame = window->frameGeometry();
        const QRect client = window->geometry();
        const int titleHeight = std::max(client.top() - frame.top(), 22);
        const QRect title(frame.left(), client.top() - titleHeight, frame.width(), titleHeight);
        painter.fillRect(frame.united(title), QColor(70, 70, 70));
        painter.setPen(Qt::white);
        painter.drawText(title.adjusted(6, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft, window->windowTitle());
        window->ensurePolished();
        painter.drawPixmap(client.topLeft(), window->grab());
    }
    painter.end();
    return picture.save(RenderingPath(name + QStringLiteral(".png")));
}
