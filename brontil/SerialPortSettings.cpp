/*
 * Keeps the device path of each COM number and a list of extra ports in one INI file. Readers and
 * writers each open a QSettings of their own on it, which writes its changes back when it is
 * destroyed, so a stored value is there for the next reader.
 */
#include "brontil/SerialPortSettings.h"

#include <QDir>
#include <QSettings>

namespace {

// The workstation's settings file, found from XDG_CONFIG_HOME on every call so that a
// changed environment (each test has its own) is honoured.
QString settingsFile()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/Tovra/Varnel自动血流变平台.ini");
}

QString portKey(unsigned port)
{
    return QStringLiteral("%1/COM%2").arg(QLatin1String(SerialPortSettings::Section)).arg(port);
}

QString extraKey()
{
    return QStringLiteral("%1/%2").arg(QLatin1String(SerialPortSettings::Section),
                                       QLatin1String(SerialPortSettings::ExtraKey));
}

} // namespace

namespace SerialPortSettings {

QString devicePath(unsigned port)
{
    if (port == 0)
        return {};
    QSettings settings(settingsFile(), QSettings::IniFormat);
    const QString path = settings.value(portKey(port)).toString();
    // Port numbers count from 1 but ttyS devices from 0: without a stored path COM3 becomes
    // /dev/ttyS2.
    return path.isEmpty() ? QStringLiteral("/dev/ttyS%1").arg(port - 1) : path;
}

QStringList extraPorts()
{
    QSettings settings(settingsFile(), QSettings::IniFormat);
    return settings.value(extraKey()).toStringList();
}

void setDevicePath(unsigned port, const QString &path)
{
    QSettings settings(settingsFile(), QSettings::IniFormat);
    // An empty path reads back as unset, so storing one brings the default device back.
    settings.setValue(portKey(port), path);
}

void setExtraPorts(const QStringList &paths)
{
    QSettings settings(settingsFile(), QSettings::IniFormat);
    settings.setValue(extraKey(), paths);
}

} // namespace SerialPortSettings
