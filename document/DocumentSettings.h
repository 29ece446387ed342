/*
 * Keeps the key texts of the stored settings next to the defaults for entries that are not there
 * yet, so that readers and writers cannot drift apart in spelling. Nothing is read or written
 * here; the constants only name entries.
 */
#pragma once

#include <QString>

// The document's values in the settings store, with their defaults.
namespace DocumentSettings {

// Section "Settings".
inline const QString kParallel = QStringLiteral("Parallel");
inline constexpr int kParallelDefault = 1;
inline const QString kShowPoints = QStringLiteral("ShowPoints");
inline constexpr int kShowPointsDefault = 1;
// The key is longer than the constant's name. What counts for stored values is the text, so
// renaming the constant is harmless, but changing the text makes existing values unreachable.
inline const QString kAutoCleanAfter = QStringLiteral("AutoCleanAfterContinueTest");
inline constexpr int kAutoCleanAfterDefault = 0;
inline const QString kAutoCleanTimes = QStringLiteral("AutoCleanTimes");
inline constexpr int kAutoCleanTimesDefault = 3;
inline const QString kAutoClean = QStringLiteral("AutoClean");
inline constexpr int kAutoCleanDefault = 1;
// This key is Chinese text, so the source must stay in its encoding for the entry to be found.
inline const QString kSoakTime = QStringLiteral("浸泡时间");   // minutes of the intensive maintenance
inline constexpr int kSoakTimeDefault = 20;

// Section "Alarm": limits kept as texts.
inline const QString kAlarm = QStringLiteral("Alarm");
inline const QString kViscLowMin = QStringLiteral("ViscLowMin");     // "0"
inline const QString kViscLowMax = QStringLiteral("ViscLowMax");     // "40"
inline const QString kViscHighMin = QStringLiteral("ViscHighMin");   // "0"
// The default has a fraction, which a whole-number entry could not hold.
inline const QString kViscHighMax = QStringLiteral("ViscHighMax");   // "6.5"
inline const QString kPlasmMin = QStringLiteral("PlasmMin");         // "0"
inline const QString kPlasmMax = QStringLiteral("PlasmMax");         // "3"
// Unlike the limits above, this entry and the next one have whole-number defaults.
inline const QString kHandleStyle = QStringLiteral("HandleStyle");
inline constexpr int kHandleStyleDefault = 0;
inline const QString kMaxRetryTimes = QStringLiteral("MaxRetryTimes");
inline constexpr int kMaxRetryTimesDefault = 2;

} // namespace DocumentSettings
