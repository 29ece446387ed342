#pragma once

#include <QLocale>

class QTranslator;

// What the operator sees first, set up once at start-up after the QApplication exists.

// Message boxes without a caption of their own carry the application's name, not the
// executable's.
void SetApplicationTitle();

// Loads Qt's own Chinese texts ("qtbase_zh_CN" from Qt's translation folder), so that
// standard buttons and dialogs read "确定", "取消", "是", "否". Returns the installed
// translator (owned by the application), or nullptr with a log line when the file is
// missing.
QTranslator *InstallQtTranslation();

// The locale operators see: the system's as chosen, or Chinese where none is chosen (C or
// POSIX, as on machines set up without a locale).
QLocale OperatorLocale(const QLocale &system);
// Makes OperatorLocale(QLocale::system()) the default of the run, for dates, numbers shown
// to operators and Qt's own texts. Numbers in files keep the C locale (LC_NUMERIC "C").
void InstallOperatorLocale();
