/*
 * Prepares what the operator reads in separate start-up steps: the caption of message boxes, Qt's
 * own Chinese texts and the default locale. A missing translation file costs those texts and a log
 * line, and start-up goes on.
 */
#include "app/AppLocale.h"

#include "app/AppTitle.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QTranslator>

Q_LOGGING_CATEGORY(lcLocale, "hemra.app.locale")

void SetApplicationTitle() { QGuiApplication::setApplicationDisplayName(ApplicationName()); }

QTranslator *InstallQtTranslation()
{
    auto *translator = new QTranslator(QCoreApplication::instance());
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), folder)) {
        qCWarning(lcLocale) << "Qt's Chinese texts not found in" << folder;
        delete translator;
        return nullptr;
    }
    // Installing does not pass ownership; the parent given at construction deletes the translator
    // with the application.
    QCoreApplication::installTranslator(translator);
    return translator;
}

QLocale OperatorLocale(const QLocale &system)
{
    // QLocale reports both "C" and "POSIX" as the language C, so one test covers them.
    if (system.language() == QLocale::C)
        return QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
    return system;
}

void InstallOperatorLocale()
{
    const QLocale system = QLocale::system();
    const QLocale chosen = OperatorLocale(system);
    // A system locale that was really chosen is Qt's default already, so nothing is set or logged
    // then.
    if (chosen != system) {
        qCInfo(lcLocale) << "no locale chosen; operators see" << chosen.name();
        QLocale::setDefault(chosen);
    }
}
