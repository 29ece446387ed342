/*
 * Turns the result code of a unit command into readable text. The code is reduced to a table key,
 * the first matching row gives the description, and the formatter adds the unit address and both
 * wire texts in escaped form.
 */
#include "analyser/CCommandResult.h"

#include "analyser/AnalyserFrame.h"

namespace {

struct UnitError
{
    quint32 code;
    const char *text;
};

// Looked up in this order; transport codes are listed without their unit letter.
constexpr UnitError UnitErrorTable[] = {
    {0x80000001, "通讯超时."},
    {0x80000002, "返回数据帧格式错误或CRC错误."},
    {0x80000003, "访问硬件设备时出错."},
    {0x80000004, "通讯资源已经释放."},
    {0x80000005, "拾取酶标板时未在传送模块上检测到酶标板的存在."},
    {0x418001, "机芯测速传感器错误."},
    {0x418002, "驱动力输出错误."},
    {0x428001, "转盘未检测到原点传感器."},
    {0x428002, "加样针旋转方向未检测到原点传感器."},
    {0x428003, "加样针上下方向未检测到原点传感器."},
    {0x428004, "转盘电机模块通讯错误."},
    {0x428005, "加样针旋转方向电机模块通讯错误."},
    {0x428006, "加样针上下方向电机模块通讯错误."},
    {0x428107, "未检测到液面."},
    {0x438004, "排水泵电机模块通讯错误."},
    {0x438005, "机芯给水泵电机模块通讯错误."},
    {0x438006, "加样针给水泵电机模块通讯错误."},
};

} // namespace

bool CCommandResult::Failed() const { return (quint32(nCode) & CommandErrorMask) != 0; }

QString CommandErrorText(int code)
{
    quint32 key = quint32(code);
    // Transport codes lose their unit letter: a timeout of unit 'D', 0x80440001, becomes
    // 0x80000001. Unit errors keep theirs, because the same number means different things for
    // different units.
    if (key & 0x80000000u)
        key &= ~0x00FF0000u;
    for (const UnitError &row : UnitErrorTable) {
        if (row.code == key)
            return QString::fromUtf8(row.text);
    }
    return QStringLiteral("不明错误.");
}

void FormatCommandResult(const CCommandResult &result, QString &out)
{
    const quint32 code = quint32(result.nCode);
    out = QStringLiteral("代码:") + QString::asprintf("0x%08X", code) + QStringLiteral("\n描述:");
    out += CommandErrorText(result.nCode);
    const quint32 unit = (code >> 16) & 0xFF;
    // 0x428107 has bit 15 set and unit 0x42, so address B is shown. A transport code such as
    // 0x80440001 has bit 15 clear and gets no address line.
    if ((code & 0x8000u) && unit)
        out += QStringLiteral("\n地址:") + EscapeWireBytes(QByteArray(1, char(unit)));
    out += QStringLiteral("\n发送:") + EscapeWireBytes(result.strSent);
    out += QStringLiteral("\n接收:") + EscapeWireBytes(result.strReceived) + QStringLiteral("\n");
}

QString FormatCommandResult(const CCommandResult &result)
{
    QString out;
    FormatCommandResult(result, out);
    return out;
}
