#pragma once

#include <QString>

// Names a dialog's control by its control id, the name its tests find it by.
template <class T>
T *Named(T *widget, int id)
{
    widget->setObjectName(QString::number(id));
    return widget;
}
