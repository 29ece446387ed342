// Reads arbitrary bytes as the operators' file: the map from name to user, of either
// schema. Whatever reads must write again and read back to the same users.
#include "core/CUser.h"
#include "platform/CArchive.h"
#include "platform/CClassRegistry.h"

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
        const auto it = again.find(key);
        if (it == again.end() || it->second->strName != user->strName || it->second->nLevel != user->nLevel
            || it->second->strPasswordHash != user->strPasswordHash)
            std::abort();
    }
    return 0;
}
