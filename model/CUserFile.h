#pragma once

#include "model/CUser.h"

#include <QString>
#include <map>
#include <memory>

// The operators' file "User.dat" in the program folder: the archive of the map from
// upper-case name to user. The built-in users "system" (level 1000) and "debugger"
// (level 2000) are always present; their passwords, when the file lacks them, are the
// installation settings in "Setting.INI" (salted hashes), else the built-in defaults.
//
// A missing file gives the built-in users and "admin" (level 999) and writes nothing. A
// file that exists but cannot be read is moved aside to a dated name first, so that the
// next store cannot overwrite what was in it. Stores replace the file in one step.
class CUserFile
{
public:
    using UserMap = std::map<QString, std::unique_ptr<CUser>>;

    struct LoadResult
    {
        UserMap users;
        bool fromFile = false;   // false: the built-in set
        QString movedAsideTo;    // where an unreadable file went, else empty
        QString error;           // why the file could not be read, else empty
    };

    explicit CUserFile(const QString &programFolder);

    QString path() const { return m_folder + QStringLiteral("User.dat"); }

    LoadResult Load();
    // Replaces the file with the map; false and a message when it cannot be written (the
    // file on disk is then unchanged).
    bool Store(const UserMap &users, QString *error = nullptr);

    // The built-in users' passwords as installed: the hash from "Setting.INI", else the
    // hash of the default ("" for "system", "wmj" for "debugger").
    QString SystemPasswordHash() const;
    QString DebuggerPasswordHash() const;

private:
    QString BuiltInHash(const QString &key, const QString &defaultPassword) const;
    void AddBuiltIns(UserMap &users) const;
    QString MoveAside();

    QString m_folder;
    // Set when an unreadable file could not be moved aside: storing would lose it.
    bool m_blocked = false;
};

// The upper-case key of a user name.
inline QString UserKey(const QString &name) { return name.toUpper(); }
