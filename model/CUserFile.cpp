/*
 * Loads and stores the map of operators kept in one archive file and lays the two built-in users
 * over it. Load reads the map, replaces the built-in entries and, when a record held a clear
 * password, stores the map again at once; if reading fails, it moves the file aside and falls back
 * to a default set. MoveAside and Store share m_blocked: after a failed rename Store refuses to
 * write until a later MoveAside succeeds. LoadReadOnly shares the reading but changes neither the
 * file nor this object.
 */
#include "model/CUserFile.h"

#include "model/AccessLevels.h"
#include "model/AppSettings.h"
#include "platform/CArchive.h"
#include "platform/CClassRegistry.h"
#include "platform/CIniFile.h"
#include "platform/Gbk.h"
#include "platform/SaveFileWhole.h"

#include <QDateTime>
#include <QFile>
#include <QLoggingCategory>
#include <algorithm>

Q_DECLARE_LOGGING_CATEGORY(lcUsers)

namespace {

const QString kDefaultDebuggerPassword = QStringLiteral("wmj");

} // namespace

CUserFile::CUserFile(const QString &programFolder)
    : m_folder(programFolder)
{
    // Registered before any archive is read, so that the class name in the file can be resolved to
    // the type.
    CClassRegistry::global().add(RUNTIME_CLASS(CUser));
}

CUserFile::UserMap CUserFile::ReadUsers(QFile &file)
{
    // Raised as the same exception type as a format fault, so that one catch in the callers covers
    // both.
    if (!file.open(QIODevice::ReadOnly))
        throw CArchiveException(CArchiveException::deviceError, file.errorString());
    CArchive ar(&file, CArchive::load);
    UserMap users = ar.ReadStringMap<CUser>();
    for (const auto &[key, user] : users) {
        if (!user)
            throw CArchiveException(CArchiveException::badFormat, QStringLiteral("no user under ") + key);
    }
    return users;
}

CUserFile::LoadResult CUserFile::Load()
{
    LoadResult result;
    QFile file(path());
    if (!file.exists()) {
        result.users.emplace(QStringLiteral("ADMIN"),
                             std::make_unique<CUser>(QStringLiteral("admin"), QString(), AccessLevel::kAdmin));
        AddBuiltIns(result.users);
        return result;
    }

    try {
        UserMap users = ReadUsers(file);
        // Must come before AddBuiltIns: that puts fresh users with the flag unset under the
        // built-in keys, and a clear password stored there would go unnoticed and stay on disk.
        const bool clear = std::any_of(users.begin(), users.end(),
                                       [](const auto &entry) { return entry.second->bClearPassword; });
        result.users = std::move(users);
        result.fromFile = true;
        AddBuiltIns(result.users);
        // Closed before Store replaces it, as Windows does not let an open file be replaced.
        file.close();
        // Hashing clear passwords is slow and they must not stay on disk: convert once.
        if (clear) {
            QString error;
            if (Store(result.users, &error)) {
                for (auto &entry : result.users)
                    entry.second->bClearPassword = false;
            } else {
                result.conversionError = error;
            }
        }
        return result;
    } catch (const CArchiveException &e) {
        result.error = e.message();
    }

    file.close();
    qCWarning(lcUsers) << "the user file" << path() << "cannot be read:" << result.error;
    result.movedAsideTo = MoveAside();
    result.users.emplace(QStringLiteral("ADMIN"),
                         std::make_unique<CUser>(QStringLiteral("admin"), QString(), AccessLevel::kAdmin));
    AddBuiltIns(result.users);
    return result;
}

CUserFile::UserMap CUserFile::LoadReadOnly(QString *error) const
{
    QFile file(path());
    try {
        UserMap users = ReadUsers(file);
        // Only the hash is exchanged; unlike in AddBuiltIns, the name and level stay as the file
        // has them, and an absent user is not added.
        if (auto it = users.find(QStringLiteral("SYSTEM")); it != users.end())
            it->second->strPasswordHash = SystemPasswordHash();
        if (auto it = users.find(QStringLiteral("DEBUGGER")); it != users.end())
            it->second->strPasswordHash = DebuggerPasswordHash();
        return users;
    } catch (const CArchiveException &e) {
        qCWarning(lcUsers) << "the user file" << path() << "cannot be read:" << e.message();
        if (error)
            *error = e.message();
    }
    return {};
}

QString CUserFile::MoveAside()
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // The first name tried has the bare stamp, the next ones add -1 to -99, so that files set
    // aside within the same second do not collide.
    for (int n = 0; n < 100; ++n) {
        QString target = path() + QLatin1Char('.') + stamp
                         + (n ? QStringLiteral("-%1").arg(n) : QString()) + QStringLiteral(".damaged");
        if (QFile::exists(target))
            continue;
        if (QFile::rename(path(), target)) {
            m_blocked = false;
            return target;
        }
        // The name was free, so the rename failed for another reason and further names are not
        // tried.
        break;
    }
    qCWarning(lcUsers) << "the unreadable user file could not be moved aside; it will not be overwritten";
    m_blocked = true;
    return {};
}

bool CUserFile::Store(const UserMap &users, QString *error)
{
    auto fail = [&](const QString &why) {
        qCWarning(lcUsers) << "the user file could not be stored:" << why;
        if (error)
            *error = why;
        return false;
    };
    if (m_blocked)
        return fail(QStringLiteral("用户文件 %1 无法读取, 也无法改名, 为保留其内容不写入.").arg(path()));

    // The archive is built in memory first: a fault while serializing then leaves the file on disk
    // untouched.
    QByteArray bytes;
    try {
        CArchive ar(&bytes);
        ar.WriteStringMap(users);
        ar.Flush();
    } catch (const CArchiveException &e) {
        return fail(e.message());
    }
    QString why;
    if (!SaveFileWhole(path(), bytes, &why))
        return fail(why);
    return true;
}

QString CUserFile::BuiltInHash(const QString &key, const QString &defaultPassword) const
{
    const CIniFile ini(m_folder + AppSettings::kIniFile);
    const QString configured = ini.readString(AppSettings::kIniSection, key);
    // Each call salts anew, so two results for the same default differ as text; compare them by
    // checking a password, not by equality.
    if (configured.isEmpty())
        return CUser::HashPassword(defaultPassword);
    // A damaged setting is returned as it is: falling back to the default here would let the
    // default password in again.
    if (const QString problem = CUser::HashProblem(configured); !problem.isEmpty())
        qCWarning(lcUsers) << "Setting.INI:" << key << "is a damaged password hash (" << problem
                           << "); no password matches it";
    return configured;
}

QString CUserFile::SystemPasswordHash() const
{
    return BuiltInHash(AppSettings::kIniSystemPassword, QString());
}

QString CUserFile::DebuggerPasswordHash() const
{
    return BuiltInHash(AppSettings::kIniDebuggerPassword, kDefaultDebuggerPassword);
}

// Uses the same test as BuiltInHash, an empty setting; a damaged hash therefore does not count as
// being on the default.
QStringList CUserFile::BuiltInUsersOnDefaultPassword() const
{
    const CIniFile ini(m_folder + AppSettings::kIniFile);
    QStringList users;
    if (ini.readString(AppSettings::kIniSection, AppSettings::kIniSystemPassword).isEmpty())
        users << QStringLiteral("system");
    if (ini.readString(AppSettings::kIniSection, AppSettings::kIniDebuggerPassword).isEmpty())
        users << QStringLiteral("debugger");
    return users;
}

void CUserFile::AddBuiltIns(UserMap &users) const
{
    auto put = [&users](const QString &key, const QString &name, const QString &hash, int level) {
        auto user = std::make_unique<CUser>();
        user->strName = name;
        user->strPasswordHash = hash;
        user->nLevel = level;
        // Assignment replaces an entry read from the file, where emplace would keep it.
        users[key] = std::move(user);
    };
    put(QStringLiteral("SYSTEM"), QStringLiteral("system"), SystemPasswordHash(), AccessLevel::kSystem);
    put(QStringLiteral("DEBUGGER"), QStringLiteral("debugger"), DebuggerPasswordHash(), AccessLevel::kDebugger);
}

bool IsStorableUserName(const QString &name)
{
    QByteArray encoded;
    QString error;
    return Gbk::encodeStrict(name, &encoded, &error);
}

// For example "café" gives "CAFé". A full Unicode upper-casing would give another key, and
// existing entries with such names would no longer be found.
QString UserKey(const QString &name)
{
    QString key = name;
    for (QChar &c : key) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    }
    return key;
}
