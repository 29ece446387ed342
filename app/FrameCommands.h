#pragma once

#include "templates/CPTDocTemplate.h"
#include "templates/ListReport.h"

#include <QKeySequence>
#include <QString>

// Command ids of the main frame's menus and bars (the application's own are in
// CHemraApp.h). Handlers come from the frame, the document, the views and the
// application, as each is built.
inline constexpr int ID_FILE_PRINT = 57607;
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
inline constexpr int ID_OPTIONS = 32779;
inline constexpr int ID_CALIBRATE = 32780;
inline constexpr int ID_MANUAL_TEST = 32781;
inline constexpr int ID_SYSTEM_CHECK = 32782;
inline constexpr int ID_DEMO = 32836;
inline constexpr int ID_NORMAL_VALUES = 32857;
inline constexpr int ID_SHEAR_RATES = 32858;
inline constexpr int ID_ALARM_LIMITS = 32873;
inline constexpr int ID_TEST_ITEMS = 32885;
inline constexpr int ID_WHOLE_BLOOD_TEST = 32888;
inline constexpr int ID_PLASMA_TEST = 32889;
inline constexpr int ID_ASSISTED_SAMPLING = 32915;
inline constexpr int ID_CAPILLARY_PLASMA_TEST = 32916;
inline constexpr int ID_VERIFY = 32894;
inline constexpr int ID_PLASMA_VERIFY = 32923;
inline constexpr int ID_ADJUST_VOLUME = 32898;
inline constexpr int ID_EXPORT_OPTIONS = 32907;
inline constexpr int ID_IMPORT_OPTIONS = 32908;
inline constexpr int ID_CALIBRATE_CAPILLARY = 32914;
inline constexpr int ID_AUTO_CLEAN = 32922;
inline constexpr int ID_STEADY_STATE = 32925;
inline constexpr int ID_PAUSE = 32872;
inline constexpr int ID_ALARM_ACK = 32874;
inline constexpr int ID_CLEAN_NEEDLE = 32875;
inline constexpr int ID_CLEAN_CELL = 32876;
inline constexpr int ID_DRAIN = 32877;
inline constexpr int ID_CLEAN_CAPILLARY = 32911;
inline constexpr int ID_MAINTAIN = 32895;
inline constexpr int ID_MAINTAIN_INTENSIVE = 32896;
inline constexpr int ID_SOAK_TIME = 32897;
inline constexpr int ID_RESET = 32899;

// Status-bar panes.
inline constexpr int ID_INDICATOR_TEMPERATURE = 59142;
inline constexpr int ID_INDICATOR_LIQUID1 = 59143;
inline constexpr int ID_INDICATOR_LIQUID2 = 59144;
inline constexpr int ID_INDICATOR_WASTE = 59145;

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
