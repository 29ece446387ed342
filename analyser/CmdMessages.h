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
