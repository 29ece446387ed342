/*
 * Reads and writes the port settings as texts in one section of the workstation's store. Each call
 * builds its own store object, so nothing is cached here between calls.
 */
#include "brontil/base/SerialPortSettings.h"

#include "platform/CSettingsStore.h"

namespace {

const QLatin1Char ListSeparator(';');

CSettingsStore store() { return CSettingsStore(CSettingsStore::kWorkstation); }

QString section() { return QString::fromLatin1(SerialPortSettings::Section); }

QString portEntry(unsigned port) { return QStringLiteral("COM%1").arg(port); }

} // namespace

namespace SerialPortSettings {

QString devicePath(unsigned port)
{
    if (port == 0)
        return {};
    const QString path = store().GetProfileString(section(), portEntry(port));
    // An empty stored path counts as none: port 1 then gives /dev/ttyS0.
    return path.isEmpty() ? QStringLiteral("/dev/ttyS%1").arg(port - 1) : path;
}

QStringList extraPorts()
{
    return store().GetProfileString(section(), QString::fromLatin1(ExtraKey)).split(ListSeparator, Qt::SkipEmptyParts);
}

void setDevicePath(unsigned port, const QString &path)
{
    store().WriteProfileString(section(), portEntry(port), path);
}

void setExtraPorts(const QStringList &paths)
{
    // The separator is not escaped, so a path must not contain ";".
    store().WriteProfileString(section(), QString::fromLatin1(ExtraKey), paths.join(ListSeparator));
}

} // namespace SerialPortSettings
