// Reads arbitrary bytes as the operators' file: the map from name to user, of either
// schema. Whatever reads must write again and read back to the same users, with texts as
// GBK holds them (bytes that are no GBK were read as U+FFFD and are written as '?').
#include "model/CUser.h"
#include "platform/CArchive.h"
#include "platform/CClassRegistry.h"
#include "platform/Gbk.h"

#include <QSet>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool ready = [] {
        CUser::SetFastHashingForTests(true);
        CClassRegistry::global().add(RUNTIME_CLASS(CUser));
        return true;
    }();
    (void)ready;

    std::map<QString, std::unique_ptr<CUser>> users;
    try {
        CArchive ar(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
        users = ar.ReadStringMap<CUser>();
    } catch (const CArchiveException &) {
        return 0;
    }
    for (const auto &[key, user] : users) {
        if (!user)
            return 0;
    }

    const auto stored8 = [](const QString &text) { return Gbk::decode(Gbk::encode(text)); };
    QSet<QString> storedKeys;
    for (const auto &[key, user] : users)
        storedKeys.insert(stored8(key));
    if (storedKeys.size() != qsizetype(users.size()))
        return 0;   // two keys that differ only in bytes GBK cannot hold become one

    QByteArray stored;
    {
        CArchive out(&stored);
        out.WriteStringMap(users);
    }
    CArchive back(stored);
    const auto again = back.ReadStringMap<CUser>();
    if (again.size() != users.size())
        std::abort();
    for (const auto &[key, user] : users) {
        const auto it = again.find(stored8(key));
        if (it == again.end() || it->second->strName != stored8(user->strName) || it->second->nLevel != user->nLevel
            || it->second->strPasswordHash != stored8(user->strPasswordHash))
            std::abort();
    }
    return 0;
}
