/*
 * Hashes and checks operators' passwords with libsodium and moves a user to and from an archive. A
 * password arrives through the constructor, SetPassword or a schema 1 record, and HashPassword
 * turns it into the encoded string that is kept. Checks go through verify, which has HashProblem
 * judge the form and stated cost of that string before libsodium spends time or memory on it.
 * Writing and judging take their costs from the same process-wide flag, so the two must change
 * together.
 */
#include "model/CUser.h"

#include "platform/CArchive.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QThread>
#include <atomic>
#include <sodium.h>
#include <thread>

Q_LOGGING_CATEGORY(lcUsers, "hemra.users")

IMPLEMENT_SERIAL(CUser, CObject, VERSIONABLE_SCHEMA | CUser::kSchema)

namespace {

// Atomic because the worker thread of CheckPasswordResponsive reads it too, through verify.
std::atomic<bool> g_fastHashing {false};

bool sodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// The least cost accepted: what HashPassword writes.
unsigned long long leastPasses()
{
    return g_fastHashing.load() ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE;
}

size_t leastMemory()
{
    return g_fastHashing.load() ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE;
}

bool verify(const QString &hash, const QString &password)
{
    // The form comes first because libsodium takes the cost of a check from the string itself. An
    // empty hash ends here, so not even an empty password matches it.
    if (!CUser::IsPasswordHash(hash) || !sodiumReady())
        return false;
    const QByteArray encoded = hash.toLatin1();
    const QByteArray utf8 = password.toUtf8();
    return crypto_pwhash_str_verify(encoded.constData(), utf8.constData(),
                                    static_cast<unsigned long long>(utf8.size()))
           == 0;
}

} // namespace

CUser::CUser(const QString &name, const QString &password, int level)
    : strName(name), strPasswordHash(HashPassword(password)), nLevel(level)
{
}

bool CUser::SetPassword(const QString &password)
{
    // Hashed into a local first, so that a failure leaves the old password in force.
    QString hash = HashPassword(password);
    if (hash.isEmpty())
        return false;
    strPasswordHash = std::move(hash);
    return true;
}

bool CUser::CheckPassword(const QString &password) const
{
    return verify(strPasswordHash, password);
}

bool CUser::CheckPasswordResponsive(const QString &hash, const QString &password)
{
    const QCoreApplication *app = QCoreApplication::instance();
    // Checks directly where there is no application event loop to keep alive, or where verify
    // would reject the string at once and a thread would be wasted.
    if (!app || QThread::currentThread() != app->thread() || !IsPasswordHash(hash))
        return verify(hash, password);
    std::atomic<bool> matched{false};
    QEventLoop loop;
    // Input waits until the check is over: no second click can start another one.
    std::thread worker([&] {
        matched = verify(hash, password);
        // Queued, so that a check that ends before exec has started still stops the loop; a direct
        // quit would be lost then and exec would not return.
        QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The quit is posted before the worker has ended, and destroying a thread that was not joined
    // terminates the program.
    worker.join();
    return matched;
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
        if (const QString problem = HashProblem(strPasswordHash); !problem.isEmpty())
            qCWarning(lcUsers) << "the stored password of" << strName << "is damaged (" << problem
                               << "); it matches nothing";
    }
    ar >> nLevel;
}

QString CUser::HashPassword(const QString &password)
{
    if (!sodiumReady())
        return {};
    // Read once, so that passes and memory belong to the same setting even if the flag changes
    // meanwhile.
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
    return HashProblem(text).isEmpty();
}

QString CUser::HashProblem(const QString &text)
{
    // As crypto_pwhash_str writes it: memory in KiB, passes, lanes, salt and hash.
    static const QRegularExpression form(QStringLiteral(
        "^\\$argon2id\\$v=19\\$m=([0-9]{1,10}),t=([0-9]{1,10}),p=([0-9]{1,10})\\$[A-Za-z0-9+/]+\\$[A-Za-z0-9+/]+$"));
    if (text.size() >= int(crypto_pwhash_STRBYTES))
        return QStringLiteral("too long for a hash");
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return QStringLiteral("no argon2id hash");
    // Ten digits times 1024 stay far below the 64-bit limit. For example m=65536 gives 67108864
    // bytes, the unit of libsodium's memory limits.
    const quint64 memory = match.captured(1).toULongLong() * 1024;
    const quint64 passes = match.captured(2).toULongLong();
    const quint64 lanes = match.captured(3).toULongLong();
    if (memory < leastMemory() || memory > crypto_pwhash_MEMLIMIT_MODERATE)
        return QStringLiteral("memory cost %1 KiB out of range").arg(memory / 1024);
    if (passes < leastPasses() || passes > crypto_pwhash_OPSLIMIT_MODERATE)
        return QStringLiteral("time cost %1 out of range").arg(passes);
    if (lanes != 1)
        return QStringLiteral("%1 lanes").arg(lanes);
    return {};
}

// Hashes made while this is on fall below the least cost once it is off again, and then match
// nothing.
void CUser::SetFastHashingForTests(bool fast)
{
    g_fastHashing = fast;
}
