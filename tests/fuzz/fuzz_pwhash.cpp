// Reads arbitrary bytes as a stored password hash, as "Setting.INI" and "User.dat" hold
// it. A hash that is taken must state argon2id at a cost from the least this program
// hashes with to libsodium's moderate limits, one lane: checking it stays bounded in time
// and memory. Taken hashes of a small memory cost are checked against a password too.
#include "model/CUser.h"

#include <sodium.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// The cost a hash states, read here on its own, digits only; false when the text does
// not have the form crypto_pwhash_str writes.
bool statedCost(const std::string &text, unsigned long long *memoryKiB, unsigned long long *passes,
                unsigned long long *lanes)
{
    size_t at = 0;
    const auto literal = [&](const char *expected) {
        const std::string s(expected);
        if (text.compare(at, s.size(), s) != 0)
            return false;
        at += s.size();
        return true;
    };
    const auto number = [&](unsigned long long *value) {
        const size_t start = at;
        *value = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - start < 10)
            *value = *value * 10 + unsigned(text[at++] - '0');
        return at > start;
    };
    return literal("$argon2id$v=19$m=") && number(memoryKiB) && literal(",t=") && number(passes)
           && literal(",p=") && number(lanes) && literal("$");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool ready = [] {
        CUser::SetFastHashingForTests(true);
        return true;
    }();
    (void)ready;

    const std::string bytes(reinterpret_cast<const char *>(data), size);
    const QString text = QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
    const bool taken = CUser::IsPasswordHash(text);
    if (taken != CUser::HashProblem(text).isEmpty())
        std::abort();
    if (!taken)
        return 0;
    unsigned long long memoryKiB = 0, passes = 0, lanes = 0;
    if (!statedCost(bytes, &memoryKiB, &passes, &lanes) || size >= crypto_pwhash_STRBYTES)
        std::abort();
    if (memoryKiB * 1024 < crypto_pwhash_MEMLIMIT_MIN || memoryKiB * 1024 > crypto_pwhash_MEMLIMIT_MODERATE
        || passes < crypto_pwhash_OPSLIMIT_MIN || passes > crypto_pwhash_OPSLIMIT_MODERATE || lanes != 1)
        std::abort();
    if (memoryKiB <= 64) {
        CUser user;
        user.strPasswordHash = text;
        (void)user.CheckPassword(QStringLiteral("password"));
    }
    return 0;
}
