// Arbitrary bytes as "Lomar.config": read, and when read, written and read again to the
// same configuration; each binding set cloned and turned into its insertion.
#include "platform/ProtectedText.h"
#include "plugins/lomar/CLomarApp.h"

#include <QByteArray>
#include <QTemporaryDir>
#include <QVariantList>
#include <cstdlib>

namespace {

// Writing protects the password with a key in the settings folder: a private one here.
const QTemporaryDir &SettingsFolder()
{
    static QTemporaryDir folder;
    static const bool set = qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder.path()));
    (void)set;
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    (void)SettingsFolder();
    static Lomar::CLomarApp app;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (!app.ReadSettings(bytes))
        return 0;
    for (const auto &set : app.m_sets) {
        if (!set)
            std::abort();
        for (const auto &item : set->m_items)
            if (!item)
                std::abort();
        QVariantList values;
        try {
            set->Clone()->BuildInsert(QStringLiteral("\""), values);
        } catch (const PlugIn::PlugInError &) {
            continue;   // a table name that is not one name a part is refused
        }
        if (values.size() != qsizetype(set->m_items.size()))
            std::abort();
    }

    const QString connect = app.m_strConnect;
    const int option = app.m_bSexAsNumber;
    const std::size_t sets = app.m_sets.size();
    QByteArray written;
    try {
        written = app.SettingsBytes();
    } catch (const PlugIn::PlugInError &) {
        return 0;   // no key could be made
    }
    Lomar::CLomarApp back;
    if (!back.ReadSettings(written) || back.m_bSexAsNumber != option || back.m_sets.size() != sets)
        std::abort();
    // A password that could not be unprotected (another user's key, a damaged value) stays
    // as read and the connection will fail with its message; any other string comes back.
    QString plain, error;
    const bool readable = UnprotectConnectString(connect, plain, error) && plain == connect;
    if (readable && back.m_strConnect != connect)
        std::abort();
    return 0;
}
