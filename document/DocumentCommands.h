/*
 * Gives each command of the test document one fixed integer, so that the code raising a command
 * and the code handling it agree by sharing the constant. Being inline constexpr, the ids can
 * serve as case labels and can be included in many sources without a second definition.
 */
#pragma once

// Command ids of the menu and tool-bar commands the test document handles (the main
// frame shows them; FrameCommands.h has the frame's own).
inline constexpr int ID_FILE_PRINT = 57607;
inline constexpr int ID_OPTIONS = 32779;
inline constexpr int ID_CALIBRATE = 32780;
inline constexpr int ID_MANUAL_TEST = 32781;
inline constexpr int ID_SYSTEM_CHECK = 32782;
inline constexpr int ID_DEMO = 32836;
inline constexpr int ID_WHOLE_BLOOD_TEST = 32888;
inline constexpr int ID_PLASMA_TEST = 32889;
inline constexpr int ID_ASSISTED_SAMPLING = 32915;
inline constexpr int ID_CAPILLARY_PLASMA_TEST = 32916;
inline constexpr int ID_VERIFY = 32894;
// The numbers do not follow the order of the list: 32894 is followed by 32923 and then 32898.
// Compare a new id with the whole list, not just with its neighbours.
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
