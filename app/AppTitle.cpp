/*
 * Supplies the program's name and the window title; a given title argument replaces the whole
 * title, model name included.
 */
#include "app/AppTitle.h"

QString ApplicationName()
{
    return QStringLiteral("Varnel自动血流变平台");
}

QString ComposeWindowTitle(const QString &titleArgument, const CModelInfo &model)
{
    if (!titleArgument.isEmpty())
        return titleArgument;
    return QString::fromLatin1(model.name) + ApplicationName();
}
