#pragma once

#include "model/CModelInfo.h"

#include <QString>

// The application's name: caption of its message boxes, the settings' application key
// and the second half of the main window's title.
QString ApplicationName();

// The main window's title: the "/Title" value when one was given, else the model's name
// followed directly by the application name.
QString ComposeWindowTitle(const QString &titleArgument, const CModelInfo &model);
