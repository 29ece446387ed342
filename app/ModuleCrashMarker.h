#pragma once

#include <QString>
#include <QStringList>

// Names, across a crash, the module whose first calls were running when the workstation
// ended. Before a module is loaded and first called its file is written to a small marker
// in the program folder ("ModuleLoading.<process id>": instances started together from one
// folder each have their own), with the time the process began, and the marker goes when
// those calls return; a marker of a process that no longer runs (its id free, or taken by
// a process that began at another time) names a module that ended that run. Such a module
// is skipped from then on, until its file changes (size or modification time). The list
// of skipped modules is kept beside the marker.
class ModuleCrashMarker
{
public:
    explicit ModuleCrashMarker(const QString &programFolder);

    // At start: the modules that markers left behind name join the skipped ones and the
    // markers go. Returns those modules' file names.
    QStringList TakeLeftovers();
    // Whether path ended a run and has not changed since. A changed one leaves the list.
    bool IsSkipped(const QString &path);
    // Around a module's load and first calls.
    void Enter(const QString &path);
    void Leave();

    static const QString kMarkerName;   // followed by "." and the process id
    static const QString kSkippedName;

private:
    QString m_folder;
    QString m_marker;
    QString m_skipped;
    QString m_started;   // when this process began; empty when unknown
};
