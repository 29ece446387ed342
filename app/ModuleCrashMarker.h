#pragma once

#include <QString>

// Names, across a crash, the module whose first calls were running when the workstation
// ended. Before a module is loaded and first called its file is written to a small marker
// in the program folder, and the marker goes when those calls return; a marker found at
// the next start names a module that ended the run. Such a module is skipped from then on,
// until its file changes (size or modification time). The list of skipped modules is kept
// beside the marker.
class ModuleCrashMarker
{
public:
    explicit ModuleCrashMarker(const QString &programFolder);

    // At start: the module a marker left behind names joins the skipped ones and the
    // marker goes. Returns that module's file name, empty when there was none.
    QString TakeLeftover();
    // Whether path ended a run and has not changed since. A changed one leaves the list.
    bool IsSkipped(const QString &path);
    // Around a module's load and first calls.
    void Enter(const QString &path);
    void Leave();

    static const QString kMarkerName;
    static const QString kSkippedName;

private:
    QString m_marker;
    QString m_skipped;
};
