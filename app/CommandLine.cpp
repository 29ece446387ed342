/*
 * Turns the argument list into a CommandLine in one pass from left to right, with options matched
 * regardless of case. An option that takes values moves the index past them. Errors only set
 * bUsageError and parsing goes on, so the caller has to check that flag; unknown arguments are
 * skipped.
 */
#include "app/CommandLine.h"

#include <cstdlib>

namespace {

bool is(const QString &argument, const char *name)
{
    return argument.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// atol: blanks, a sign and the leading digits; 0 when there are none. Saturates rather
// than overflowing.
qint64 leadingNumber(const QString &text)
{
    // Characters outside Latin-1 become '?', which ends the number. "12ab" gives 12 and "abc"
    // gives 0.
    const QByteArray latin = text.toLatin1();
    return std::strtoll(latin.constData(), nullptr, 10);
}

} // namespace

CommandLine ParseCommandLine(const QStringList &arguments)
{
    CommandLine cl;
    const qsizetype n = arguments.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QString &arg = arguments[i];
        const bool hasNext = i + 1 < n;
        // A prefix match, unlike the other options, because the port is part of the same argument.
        if (arg.left(4).compare(QLatin1String("/COM"), Qt::CaseInsensitive) == 0) {
            cl.bFixedPort = true;
            // "/COM/dev/ttyUSB0" names the device outright; "/COM3" gives "COM3".
            const QString rest = arg.mid(4);
            cl.strPort = rest.startsWith(QLatin1Char('/')) ? rest : arg.mid(1);
        } else if (is(arg, "/Type")) {
            // The next argument is taken whatever it looks like: "/Type /Sim" sets the type to
            // "/Sim" and leaves bSim alone.
            if (hasNext)
                cl.strType = arguments[++i];
            else
                cl.bUsageError = true;
        } else if (is(arg, "/Title")) {
            if (hasNext)
                cl.strTitle = arguments[++i];
            else
                cl.bUsageError = true;
        } else if (is(arg, "/Owner")) {
            // Both values must be present; with i = 0 that takes at least 3 arguments. Otherwise
            // none is consumed, and a single following argument is read as an option.
            if (i + 2 < n) {
                cl.hOwner = leadingNumber(arguments[++i]);
                cl.hOwnerProcess = leadingNumber(arguments[++i]);
                // Zero also stands for text without a leading number, so such handles are refused
                // too.
                if (cl.hOwner == 0 || cl.hOwnerProcess == 0)
                    cl.bUsageError = true;
            } else {
                cl.bUsageError = true;
            }
        } else if (is(arg, "/OpenTestOnly")) {
            cl.bOpenTestOnly = true;
        } else if (is(arg, "/OpenPortOnly")) {
            cl.bOpenPortOnly = true;
        } else if (is(arg, "/Sim")) {
            cl.bSim = true;
        } else if (is(arg, "/color")) {
            // Decimal only, cut to the low 32 bits: "255" gives 255, "0xFF" gives 0.
            if (hasNext)
                cl.clrAppearance = static_cast<quint32>(leadingNumber(arguments[++i]));
            else
                cl.bUsageError = true;
        } else if (arg == QLatin1String("/?")) {
            cl.bUsageError = true;
        }
    }
    return cl;
}

QString UsageText()
{
    static const char *const lines[] = {
        "hemra [options]",
        "",
        "options:",
        "/Type <type>     指定仪器类型",
        "/Title <title>   指定窗口标题",
        "/Owner <hwnd> <hprocess>  父窗口句柄及父进程句柄",
        "/COM<n>          指定串口, n = 1, 2, 3, ...",
        "/OpenTestOnly    只连接测试板",
        "/OpenPortOnly    只打开串口, 不连接仪器",
        "/Sim             模拟测试",
        "/color <color>     外观颜色",
        "/?               显示本信息",
    };
    // The literals hold Chinese text, hence the UTF-8 conversion.
    QString text;
    for (const char *line : lines)
        text += QString::fromUtf8(line) + QLatin1Char('\n');
    return text;
}
