/*
 * Keeps the popup commands in one constant table and derives a model's menu by copying its rows in
 * order, minus the one its hardware cannot run.
 */
#include "model/ItemMenuEntry.h"

const std::array<ItemMenuEntry, 5> &PositionCommandTable()
{
    // Built on the first call and shared afterwards, so the returned reference stays valid.
    static const std::array<ItemMenuEntry, 5> table{{
        {IDM_WHOLE_BLOOD_TEST, 1, QStringLiteral("全血测试")},
        {IDM_PLASMA_TEST, 2, QStringLiteral("血浆测试")},
        {IDM_BATCH_INPUT, -1, QStringLiteral("批量输入")},
        {IDM_CANCEL_TEST, 0, QStringLiteral("取消测试")},
        {IDM_BATCH_CANCEL, -1, QStringLiteral("批量取消")},
    }};
    return table;
}

QList<ItemMenuEntry> PositionCommandsFor(const CModelInfo &model)
{
    QList<ItemMenuEntry> entries;
    for (const ItemMenuEntry &entry : PositionCommandTable()) {
        if (entry.id == IDM_WHOLE_BLOOD_TEST && !model.bConePlate)
            continue;
        entries.append(entry);
    }
    return entries;
}
