#pragma once

#include <QString>
#include <QStringList>

// The workstation's switches, as given on its command line.
struct CommandLine
{
    bool bFixedPort = false;      // "/COM<n>" (or "/COM" + device path) was given
    QString strPort;              // "COM3", or a device path such as "/dev/ttyUSB0"
    QString strType;              // "/Type": analyser model name
    QString strTitle;             // "/Title": window title
    qint64 hOwner = 0;            // "/Owner": the owner's window; 0 when on its own
    qint64 hOwnerProcess = 0;     // "/Owner": the owner's process (stored only)
    bool bOpenTestOnly = false;
    bool bOpenPortOnly = false;
    bool bSim = false;            // the analyser is simulated
    quint32 clrAppearance = kDefaultAppearance;   // "/color": 0x00BBGGRR
    bool bUsageError = false;     // wrong command line, or "/?"

    static constexpr quint32 kDefaultAppearance = 223u | (236u << 8) | (252u << 16);
};

// Reads the arguments after the program's name. Switches are compared without regard to
// case; unknown arguments are ignored; every argument is examined even after an error.
CommandLine ParseCommandLine(const QStringList &arguments);

// The usage text, one line feed after each of its lines.
QString UsageText();
