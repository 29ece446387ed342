#pragma once

#include "model/CUser.h"

#include <QString>
#include <QStringList>

class QFile;
#include <map>
#include <memory>

// The operators' file "User.dat" in the program folder: the archive of the map from
// upper-case name to user. The built-in users "system" (level 1000) and "debugger"
// (level 2000) are always present, and always with the passwords of the installation
// settings in "Setting.INI" (salted hashes), else the built-in defaults: what the file
// holds for them is ignored, so that an installation setting can never be outlived.
//
// A missing file gives the built-in users and "admin" (level 999) and writes nothing. A
// file that exists but cannot be read is moved aside to a dated name first, so that the
// next store cannot overwrite what was in it. A file of the older schema (passwords in
// the clear) is written back with hashes as soon as it has been read. Stores replace the
// file in one step.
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
        // The file held passwords in the clear and could not be written back hashed
        // (why); the users in memory hold the hashes all the same.
        QString conversionError;
    };

    explicit CUserFile(const QString &programFolder);

    QString path() const { return m_folder + QStringLiteral("User.dat"); }

    LoadResult Load();
    // The users the file holds and nothing else, for a program that only checks a login:
    // the file is never moved or written. A built-in user found there checks against the
    // installed password, as in Load. A missing or unreadable file gives no users.
    UserMap LoadReadOnly(QString *error = nullptr) const;
    // Replaces the file with the map; false and a message when it cannot be written (the
    // file on disk is then unchanged).
    bool Store(const UserMap &users, QString *error = nullptr);

    // The built-in users' passwords as installed: the hash from "Setting.INI", else the
    // hash of the default ("" for "system", "wmj" for "debugger").
    QString SystemPasswordHash() const;
    QString DebuggerPasswordHash() const;
    // The built-in users ("system", "debugger") that "Setting.INI" gives no hash, so that
    // they log in with the default.
    QStringList BuiltInUsersOnDefaultPassword() const;

private:
    // The map the file holds; any fault raises CArchiveException.
    static UserMap ReadUsers(QFile &file);
    QString BuiltInHash(const QString &key, const QString &defaultPassword) const;
    void AddBuiltIns(UserMap &users) const;
    QString MoveAside();

    QString m_folder;
    // Set when an unreadable file could not be moved aside: storing would lose it.
    bool m_blocked = false;
};

// The key of a user name: ASCII letters upper-cased, every other character as it is,
// as the keys of existing files were made. Full-width or Greek letters keep their case.
QString UserKey(const QString &name);
// Whether the file can hold the name: its texts are GBK, which lacks many characters.
bool IsStorableUserName(const QString &name);
