/*
 * Keeps a table from class names to maker functions and tags each widget made through it with its
 * class name and child id, stored as dynamic properties that the lookups read back. Create does
 * not send the initial update; that is a separate call, SendInitialUpdate.
 */
#include "widgets/ViewFactory.h"

#include <QHash>
#include <QMetaMethod>
#include <QToolBar>
#include <QVariant>
#include <QWidget>

namespace {

constexpr char kClassProperty[] = "hemraViewClass";
constexpr char kIdProperty[] = "hemraControlId";

QHash<QString, ViewFactory::Maker> &Makers()
{
    // Built on first use, so a registration made during static initialization still finds a
    // constructed table.
    static QHash<QString, ViewFactory::Maker> makers;
    return makers;
}

void InitialUpdate(QWidget *widget)
{
    const int index = widget->metaObject()->indexOfMethod("OnInitialUpdate()");
    if (index >= 0)
        widget->metaObject()->method(index).invoke(widget, Qt::DirectConnection);
}

} // namespace

namespace ViewFactory {

void Register(const QString &className, Maker maker)
{
    // Replaces an earlier maker of the same name.
    Makers().insert(className, std::move(maker));
}

void RegisterOnce(const QString &className, Maker maker)
{
    if (!IsRegistered(className))
        Register(className, std::move(maker));
}

void Unregister(const QString &className)
{
    Makers().remove(className);
}

bool IsRegistered(const QString &className)
{
    return Makers().contains(className);
}

QWidget *Create(const QString &className, QWidget *parent, int id)
{
    const auto it = Makers().constFind(className);
    if (it == Makers().cend())
        return nullptr;
    QWidget *view = (*it)(parent);
    if (!view)
        return nullptr;
    view->setProperty(kClassProperty, className);
    SetId(view, id);
    return view;
}

QString ClassOf(const QWidget *widget)
{
    return widget ? widget->property(kClassProperty).toString() : QString();
}

int IdOf(const QWidget *widget)
{
    // An unset property converts to 0, so ChildWithId with id 0 matches the first untagged direct
    // child.
    return widget ? widget->property(kIdProperty).toInt() : 0;
}

void SetId(QWidget *widget, int id)
{
    widget->setProperty(kIdProperty, id);
}

QWidget *ChildWithId(const QWidget *parent, int id)
{
    for (QWidget *child : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (IdOf(child) == id)
            return child;
    }
    return nullptr;
}

void SendInitialUpdate(QWidget *view)
{
    // The view goes first; its descendants are collected afterwards, at every depth, so widgets it
    // creates in its own update get theirs too.
    InitialUpdate(view);
    for (QWidget *child : view->findChildren<QWidget *>())
        InitialUpdate(child);
}

QToolBar *MakeViewToolBar(QWidget *view)
{
    auto *bar = new QToolBar(view);
    SetId(bar, kViewToolBarId);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->setIconSize(QSize(16, 16));
    bar->setMovable(false);
    return bar;
}

} // namespace ViewFactory
