#pragma once

#include <QByteArray>
#include <QString>

// The outcome of one unit command: a 32-bit code and the two wire texts of the exchange.
//
// Success: bits 31 and 15 clear; the value is the reply length (CR included) or a value a
// command object read from the reply. Transport failure: bit 31, the unit letter in bits
// 16-23 (none for TransportNoDriver), the failure number in the low word. Unit error: bit
// 15, the unit letter in bits 16-23, the unit's own error number in the low 15 bits.
class CCommandResult
{
public:
    CCommandResult() = default;
    explicit CCommandResult(int code) : nCode(code) {}

    bool Failed() const;

    int nCode = 0;
    QByteArray strSent;       // the request as sent, CR included
    QByteArray strReceived;   // every byte read during the exchange (capped), noise included
};

// A result fails when its code has any of these bits.
constexpr quint32 CommandErrorMask = 0x80008000u;

// Transport failure numbers (low word of a transport code).
constexpr int TransportTimeout = 1;    // no complete reply
constexpr int TransportBadFrame = 2;   // too short, wrong CRC, wrong echo, noise, too long
constexpr int TransportWriteFailed = 3;
constexpr int TransportNoDriver = 4;   // not connected; carries no unit letter

// The transport code of a failure number for a unit letter.
constexpr int TransportCode(int failure, char unit)
{
    return int(0x80000000u | (quint32(quint8(unit)) << 16) | quint32(failure));
}
constexpr int NoDriverCode = int(0x80000004u);

// The description of a code from the unit error table, "不明错误." when it is not listed.
QString CommandErrorText(int code);

// The multi-line message of a result: code, description, unit address (unit errors only),
// sent and received frames (escaped).
void FormatCommandResult(const CCommandResult &result, QString &out);
QString FormatCommandResult(const CCommandResult &result);
