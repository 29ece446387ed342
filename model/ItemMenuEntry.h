#pragma once

#include "model/CModelInfo.h"

#include <QList>
#include <QString>
#include <array>

// Command ids of the position popup menus of the operator screens.
inline constexpr unsigned IDM_WHOLE_BLOOD_TEST = 100;
inline constexpr unsigned IDM_PLASMA_TEST = 101;
inline constexpr unsigned IDM_BATCH_INPUT = 102;
inline constexpr unsigned IDM_CANCEL_TEST = 103;
inline constexpr unsigned IDM_BATCH_CANCEL = 104;

// One row of the position command table: the popup item's command id, its picture in the
// popup's image list (-1: none) and its text.
struct ItemMenuEntry
{
    unsigned id;
    int image;
    QString text;
};

// The five position commands, in menu order.
const std::array<ItemMenuEntry, 5> &PositionCommandTable();

// The rows a position popup shows for `model`: the whole-blood test needs the cone-plate
// cell, so it is left out on models without one.
QList<ItemMenuEntry> PositionCommandsFor(const CModelInfo &model);
