#pragma once

#include "platform/CObject.h"

#include <QString>

// One operator: the name as typed when the user was made, the password as a salted hash
// and the access level. Stored in "User.dat" as an object of class "CUser": schema 2
// holds the hash; schema 1 (the password in the clear) is still read, and the password
// is hashed as it is read, so the next write stores only hashes.
class CUser : public CObject
{
    DECLARE_SERIAL(CUser)

public:
    static constexpr quint16 kSchema = 2;

    CUser() = default;
    // Hashes the password; an empty password is allowed.
    CUser(const QString &name, const QString &password, int level);

    // Replaces the password; false (nothing changed) when hashing fails.
    bool SetPassword(const QString &password);
    // The password compared exactly (case-sensitive) against the stored hash.
    bool CheckPassword(const QString &password) const;

    void Serialize(CArchive &ar) override;

    // The encoded salted hash of a password (libsodium's crypto_pwhash_str), empty when
    // hashing fails.
    static QString HashPassword(const QString &password);
    // Whether text is an encoded hash that CheckPassword can verify against: argon2id at
    // a cost this program hashes with, from libsodium's interactive to its moderate limits
    // of passes and memory. A hash that states any other cost is damaged: checking it could
    // take hours or gigabytes.
    static bool IsPasswordHash(const QString &text);
    // Why text is no such hash (for the log), or empty when it is one.
    static QString HashProblem(const QString &text);
    // The check of a password against a hash on a worker thread. Called on the
    // application's thread, that thread goes on handling its events meanwhile (user input
    // excepted), so that a window stays drawn while a costly hash is checked; the hash is
    // taken by value, as the users may be reloaded before the check ends.
    static bool CheckPasswordResponsive(const QString &hash, const QString &password);
    // Tests only: the smallest work factors, so hashing takes microseconds; hashes of
    // that cost are then accepted too.
    static void SetFastHashingForTests(bool fast);

    QString strName;
    QString strPasswordHash;   // crypto_pwhash_str form; empty matches no password
    qint32 nLevel = 0;
    // Read from the older schema, whose password was in the clear (not stored).
    bool bClearPassword = false;
};
