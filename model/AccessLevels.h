#pragma once

#include "model/CModelInfo.h"

// Access levels of the operators and the commands they open. The guest (nobody logged
// in) has level 0.
namespace AccessLevel {

inline constexpr int kGuest = 0;
inline constexpr int kUser = 1;        // made in the management dialog
inline constexpr int kAdmin = 999;     // made only when the user file cannot be read
inline constexpr int kSystem = 1000;
inline constexpr int kDebugger = 2000;

// Users of kSystem and above are never listed in the login and management dialogs.
inline constexpr bool IsListed(int level) { return level < kSystem; }
// "更改密码(&P)".
inline constexpr bool CanChangePassword(int level) { return level > 0; }
// "管理(&M)", and turning off the login prompt.
inline constexpr bool CanManageUsers(int level) { return level > 100; }
inline constexpr bool CanTurnOffLoginPrompt(int level) { return level > 100; }
// "允许用户删除记录(&D)" and the service functions.
inline constexpr bool CanSwitchRecordDeletion(int level) { return level >= kSystem; }
inline constexpr bool CanUseService(int level) { return level >= kSystem; }
// "烤机(&T)": burn-in exists only on autosampler models.
inline constexpr bool CanBurnIn(int level, const CModelInfo &model)
{
    return level >= kSystem && model.bAutoSampler;
}
// The steady-state measurement.
inline constexpr bool CanMeasureSteadyState(int level) { return level >= kDebugger; }
// "Last user" remembers only listed users.
inline constexpr bool IsRemembered(int level) { return level < kSystem; }

} // namespace AccessLevel
