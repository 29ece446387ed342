/*
 * Holds one constant table that says how the frame's commands look and which keys they have, and
 * looks rows up in it by command id. The table carries no behaviour: a row gives texts and keys,
 * while the handlers live elsewhere. Nothing changes it at run time, so lookups need no set-up
 * call and share no mutable state. A new command needs its row here before FindFrameCommand can
 * return it.
 */
#include "app/FrameCommands.h"

#include "app/CHemraApp.h"

#include <iterator>

namespace {

// Fills the standardKey column of rows without a platform-defined shortcut. Only printing has one,
// QKeySequence::Print; the rows with a fixed key, such as F5 for the whole-blood test, keep this
// value and put their key in the last column, where 0 means none.
constexpr auto kNoStd = QKeySequence::UnknownKey;

// The keys of the test starts, cleaning and alarm acknowledgement are the frame's
// accelerators.
const FrameCommand kCommands[] = {
    {ID_FILE_PRINT, "打印(&P)...\tCtrl+P", "打印", nullptr, QKeySequence::Print, 0},
    {ID_APP_ABOUT, "关于(&A)...", nullptr, nullptr, kNoStd, 0},
    {ID_APP_EXIT, "退出(&X)", nullptr, nullptr, kNoStd, 0},
    {ID_VIEW_TASKS, "测试(&L)", "测试", nullptr, kNoStd, 0},
    {ID_VIEW_SEARCH, "搜索(&Q)", "搜索", nullptr, kNoStd, 0},
    {ID_VIEW_QC, "质控(&C)", "质控", nullptr, kNoStd, 0},
    {ID_VIEW_ENTRY, "录入(&I)", "录入", "批量录入病人信息", kNoStd, 0},
    {ID_VIEW_GRID, "表格界面(&D)", nullptr, nullptr, kNoStd, 0},
    {ID_VIEW_GRAPHIC, "图形界面(&G)", nullptr, nullptr, kNoStd, 0},
    {ID_STATISTICS, "统计(&S)...", nullptr, nullptr, kNoStd, 0},
    {ID_EXT_DEVICES, "外部仪器(&E)...", nullptr, nullptr, kNoStd, 0},
    {ID_NET_DEVICES, "网络(&N)...", nullptr, nullptr, kNoStd, 0},
    {ID_SHOW_DATE, "显示日期", nullptr, "显示日期", kNoStd, 0},
    {ID_TEMPLATE_NEW, "新建(&N)...", nullptr, "新建报告模板", kNoStd, 0},
    {ID_TEMPLATE_FIRST, "(空)", nullptr, "打开该样式", kNoStd, 0},
    {ID_CHOOSE_TEMPLATE, "选择报告样式(&S)...", nullptr, "选择报告样式", kNoStd, 0},
    {ID_REPORT_DAY, "日报表(&D)", nullptr, nullptr, kNoStd, 0},
    {ID_REPORT_MONTH, "月报表(&M)", nullptr, nullptr, kNoStd, 0},
    {ID_REPORT_DESIGN, "自定义报表(&C)", nullptr, nullptr, kNoStd, 0},
    {ID_ANALYSE_PHRASES, "分析报告(&Z)...", nullptr, nullptr, kNoStd, 0},
    {ID_OPTIONS, "选项(&O)...", nullptr, nullptr, kNoStd, 0},
    {ID_CALIBRATE, "标定(&C)...", nullptr, nullptr, kNoStd, 0},
    {ID_MANUAL_TEST, "手动测试(&T)...", nullptr, nullptr, kNoStd, 0},
    {ID_SYSTEM_CHECK, "系统检测(&S)...", nullptr, nullptr, kNoStd, 0},
    {ID_DEMO, "演示(&D)", nullptr, nullptr, kNoStd, 0},
    {ID_NORMAL_VALUES, "正常值(&M)...", nullptr, nullptr, kNoStd, 0},
    {ID_SHEAR_RATES, "切变率(&R)...", nullptr, nullptr, kNoStd, 0},
    {ID_ALARM_LIMITS, "报警限(&A)...", nullptr, nullptr, kNoStd, 0},
    {ID_TEST_ITEMS, "测试项目(&I)...", nullptr, nullptr, kNoStd, 0},
    {ID_WHOLE_BLOOD_TEST, "全血测试", nullptr, nullptr, kNoStd, Qt::Key_F5},
    {ID_PLASMA_TEST, "血浆测试", nullptr, nullptr, kNoStd, Qt::Key_F6},
    {ID_ASSISTED_SAMPLING, "辅助加样", nullptr, nullptr, kNoStd, Qt::Key_F7},
    {ID_CAPILLARY_PLASMA_TEST, "毛细管测血浆", nullptr, nullptr, kNoStd, Qt::Key_F8},
    {ID_VERIFY, "非牛顿质控(&V)...", nullptr, nullptr, kNoStd, 0},
    {ID_PLASMA_VERIFY, "牛顿质控(&P)...", nullptr, nullptr, kNoStd, 0},
    {ID_ADJUST_VOLUME, "调整加样量(&J)...", nullptr, nullptr, kNoStd, 0},
    {ID_EXPORT_OPTIONS, "导出选项...", nullptr, nullptr, kNoStd, 0},
    {ID_IMPORT_OPTIONS, "导入选项...", nullptr, nullptr, kNoStd, 0},
    {ID_CALIBRATE_CAPILLARY, "毛细管标定", nullptr, nullptr, kNoStd, 0},
    {ID_AUTO_CLEAN, "自动清洗...", nullptr, nullptr, kNoStd, 0},
    {ID_STEADY_STATE, "稳态测量...", nullptr, nullptr, kNoStd, 0},
    {ID_PAUSE, "暂停/恢复测试", "暂停", nullptr, kNoStd, 0},
    {ID_ALARM_ACK, "报警确认", nullptr, "报警确认,报警声停止", kNoStd, Qt::Key_F12},
    {ID_CLEAN_NEEDLE, "清洗针", nullptr, "清洗加样针", kNoStd, 0},
    {ID_CLEAN_CELL, "清洗池", nullptr, "清洗切血池", kNoStd, Qt::Key_F9},
    {ID_DRAIN, "排干", nullptr, "排干切血池中的废液", kNoStd, 0},
    {ID_CLEAN_CAPILLARY, "清洗毛细管", nullptr, nullptr, kNoStd, Qt::Key_F10},
    {ID_MAINTAIN, "普通维护", "维护", nullptr, kNoStd, 0},
    {ID_MAINTAIN_INTENSIVE, "强力维护", nullptr, nullptr, kNoStd, 0},
    {ID_SOAK_TIME, "浸泡时间", nullptr, "设置强力维护的浸泡时间", kNoStd, 0},
    {ID_RESET, "复位", nullptr, "加样针复位", kNoStd, 0},
};

} // namespace

// Walks the table from the top, so the first row wins if two share an id, and the order of rows
// matters for nothing else here. ID_VIEW_SEARCH, for example, passes four rows and returns the
// fifth. The pointer leads into the static table: it stays valid while the program runs, and the
// caller must not delete it.
const FrameCommand *FindFrameCommand(int id)
{
    // By reference, because the address of c is returned: a copy would be gone once the loop ends.
    for (const FrameCommand &c : kCommands) {
        if (c.id == id)
            return &c;
    }
    // An ordinary result, which callers must check before use: ID_REPORT_STYLE, for one, has no
    // row.
    return nullptr;
}
