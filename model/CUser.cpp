#include "model/CUser.h"

#include "platform/CArchive.h"

#include <QLoggingCategory>
#include <atomic>
#include <sodium.h>

Q_LOGGING_CATEGORY(lcUsers, "hemra.users")

IMPLEMENT_SERIAL(CUser, CObject, VERSIONABLE_SCHEMA | CUser::kSchema)

namespace {

std::atomic<bool> g_fastHashing {false};

bool sodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

} // namespace

CUser::CUser(const QString &name, const QString &password, int level)
    : strName(name), strPasswordHash(HashPassword(password)), nLevel(level)
{
}

bool CUser::SetPassword(const QString &password)
{
    QString hash = HashPassword(password);
    if (hash.isEmpty())
        return false;
    strPasswordHash = std::move(hash);
    return true;
}

bool CUser::CheckPassword(const QString &password) const
{
    if (!IsPasswordHash(strPasswordHash) || !sodiumReady())
        return false;
    const QByteArray hash = strPasswordHash.toLatin1();
    const QByteArray utf8 = password.toUtf8();
    return crypto_pwhash_str_verify(hash.constData(), utf8.constData(),
                                    static_cast<unsigned long long>(utf8.size())) == 0;
}

void CUser::Serialize(CArchive &ar)
{
    if (ar.IsStoring()) {
        ar << strName << strPasswordHash << nLevel;
        return;
    }
    ar >> strName;
    if (ar.GetObjectSchema() <= 1) {
        // The password in the clear: keep only its hash.
        const QString password = ar.ReadString();
        strPasswordHash = HashPassword(password);
        bClearPassword = true;
    } else {
        strPasswordHash = ar.ReadString();
        if (!IsPasswordHash(strPasswordHash))
            qCWarning(lcUsers) << "the stored password of" << strName << "is no hash; it matches nothing";
    }
    ar >> nLevel;
}

QString CUser::HashPassword(const QString &password)
{
    if (!sodiumReady())
        return {};
    const bool fast = g_fastHashing.load();
    const unsigned long long ops = fast ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE;
    const size_t mem = fast ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE;
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, utf8.constData(), static_cast<unsigned long long>(utf8.size()), ops, mem) != 0) {
        qCWarning(lcUsers) << "a password could not be hashed (out of memory)";
        return {};
    }
    return QString::fromLatin1(out);
}

bool CUser::IsPasswordHash(const QString &text)
{
    return text.startsWith(QLatin1String("$argon2")) && text.size() < int(crypto_pwhash_STRBYTES);
}

void CUser::SetFastHashingForTests(bool fast)
{
    g_fastHashing = fast;
}
