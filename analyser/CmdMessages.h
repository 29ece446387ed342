#pragma once

#include "platform/HemraWindow.h"

// Messages of the command layer's hidden window; all are posted, never sent.
constexpr UINT WM_CMD_SAMPLE_ADDED = 0x501;   // wParam position
constexpr UINT WM_CMD_TEST_DONE = 0x502;      // wParam position
constexpr UINT WM_CMD_CLEANED = 0x504;        // wParam position, lParam the capillary flag
constexpr UINT WM_CMD_MIXED = 0x505;          // wParam position
constexpr UINT WM_CMD_LIVE_POINT = 0x506;     // wParam, lParam: float bit patterns (y, x)
constexpr UINT WM_CMD_CLEAR_CURVE = 0x507;    // wParam, lParam as posted
constexpr UINT WM_CMD_DRAIN_FAULT = 0x50E;

// This port's own messages of the hidden window, also posted only.
constexpr UINT WM_CMD_STOPPED = 0x510;          // wParam position: its sequence ended without completion
constexpr UINT WM_CMD_TEST_QUESTION = 0x511;    // the test worker's Abort/Retry/Ignore question is waiting
constexpr UINT WM_CMD_REPORT_ERROR = 0x512;     // a worker's error report is waiting
constexpr UINT WM_CMD_PROGRESS_RANGE = 0x513;   // lParam the upper bound (the lower is 0)
constexpr UINT WM_CMD_PROGRESS_POS = 0x514;     // wParam the position
constexpr UINT WM_CMD_LINE_STATE = 0x515;       // wParam 0: the line to the analyser is lost; 1: it is back
