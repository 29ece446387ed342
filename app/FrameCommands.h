#pragma once

#include "document/DocumentCommands.h"
#include "templates/CPTDocTemplate.h"
#include "templates/ListReport.h"

#include <QKeySequence>
#include <QString>

// Command ids of the main frame's menus and bars (the application's own are in
// CHemraApp.h). Handlers come from the frame, the document, the views and the
// application, as each is built.
inline constexpr int ID_APP_EXIT = 57665;
inline constexpr int ID_VIEW_TASKS = 32771;         // pane "任务列表" and the test screen
inline constexpr int ID_VIEW_SEARCH = 32772;        // pane "搜索"
inline constexpr int ID_VIEW_QC = 32900;            // pane "质控"
inline constexpr int ID_VIEW_ENTRY = 32859;         // patient-data entry
inline constexpr int ID_VIEW_GRID = 32869;
inline constexpr int ID_VIEW_GRAPHIC = 32870;
inline constexpr int ID_STATISTICS = 32892;
inline constexpr int ID_EXT_DEVICES = 32851;
inline constexpr int ID_NET_DEVICES = 32852;
inline constexpr int ID_REPORT_STYLE = 32848;       // the report-style box
inline constexpr int ID_SHOW_DATE = 32904;          // the date bar's picker
inline constexpr int ID_ANALYSE_PHRASES = 32902;
inline constexpr int ID_NORMAL_VALUES = 32857;
inline constexpr int ID_SHEAR_RATES = 32858;
inline constexpr int ID_ALARM_LIMITS = 32873;
inline constexpr int ID_TEST_ITEMS = 32885;

// Status-bar panes.
inline constexpr int ID_INDICATOR_TEMPERATURE = 59142;
inline constexpr int ID_INDICATOR_LIQUID1 = 59143;
inline constexpr int ID_INDICATOR_LIQUID2 = 59144;
inline constexpr int ID_INDICATOR_WASTE = 59145;
inline constexpr int ID_INDICATOR_CAPS = 0xE701;
inline constexpr int ID_INDICATOR_NUM = 0xE702;
inline constexpr int ID_INDICATOR_SCRL = 0xE703;

// Bars and panes.
inline constexpr int ID_MENU_BAR = 0xE806;
inline constexpr int ID_TOOL_BAR = 0xE800;
inline constexpr int ID_STATUS_BAR = 0xE801;
inline constexpr int ID_CENTRAL_VIEW = 0xE900;

// How a command shows: its menu text, its tool-bar text (empty: the menu text), its
// tooltip and its key.
struct FrameCommand
{
    int id;
    const char *menuText;
    const char *toolText;
    const char *toolTip;
    QKeySequence::StandardKey standardKey;
    int key;   // Qt::Key (with modifiers), 0 for none
};

// The entry of a command, or null for an id the frame does not show.
const FrameCommand *FindFrameCommand(int id);
