#pragma once

#include <QString>
#include <QStringList>

// Where port names lead on this machine. Section "SerialPorts" of the workstation's
// settings: "COM<n>" names the device of that port (default /dev/ttyS<n-1>), and "Extra"
// lists further device paths, separated by ";", that the port list offers (adapters,
// pseudo-terminals).
namespace SerialPortSettings {

inline constexpr char Section[] = "SerialPorts";
inline constexpr char ExtraKey[] = "Extra";

// The device path of port n (1-based); empty for 0.
QString devicePath(unsigned port);
// The configured extra device paths, in their stored order.
QStringList extraPorts();

// Writers, for the settings page and tests.
void setDevicePath(unsigned port, const QString &path);
void setExtraPorts(const QStringList &paths);

} // namespace SerialPortSettings
