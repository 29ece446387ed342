#pragma once

#include <QString>

// The workstation's values in its settings store (application "Varnel自动血流变平台" under
// "Tovra"), with their defaults. Values owned by one screen or procedure are named where
// that screen lives.
namespace AppSettings {

inline const QString kSettings = QStringLiteral("Settings");
inline const QString kNetDevice = QStringLiteral("NetDevice");
inline const QString kAnalyse = QStringLiteral("Analyse");

// Section "Settings". Folders default to the program folder followed by these names.
inline const QString kSavePath = QStringLiteral("SavePath");            // "Settings/"
inline const QString kImagePath = QStringLiteral("ImagePath");          // "Images/"
inline const QString kExtDevicePath = QStringLiteral("ExtDevicePath");  // "Devices/"
inline const QString kNetDevicePath = QStringLiteral("NetDevicePath");  // "NetDevices/"
inline const QString kDatabase = QStringLiteral("Database");            // "Data.mdb"
inline const QString kLibrary = QStringLiteral("Library");              // "Library.mdb"
inline const QString kQCPath = QStringLiteral("QCPath");                // "QC.mdb"
inline const QString kPassword = QStringLiteral("Password");            // read, not used
inline const QString kAllowDelete = QStringLiteral("AllowDelete");
inline constexpr int kAllowDeleteDefault = 1;
inline const QString kDrawNormal = QStringLiteral("DrawNormal");
inline constexpr int kDrawNormalDefault = 1;
inline const QString kCompany = QStringLiteral("Company");              // default empty
inline const QString kAboveRangeColour = QStringLiteral("超上限颜色");   // default 0
inline const QString kBelowRangeColour = QStringLiteral("超下限颜色");   // default 0
inline const QString kReportStyle = QStringLiteral("报表样式");          // default empty
inline const QString kPromptLog = QStringLiteral("Prompt log");
inline constexpr int kPromptLogDefault = 1;
inline const QString kLastUser = QStringLiteral("Last user");
inline const QString kLastUserDefault = QStringLiteral("admin");
inline const QString kEsrDelta = QStringLiteral("ESR Delta");           // default 0
inline const QString kGridView = QStringLiteral("GridView");
// A driver module is opened at start when "启动" + its description is non-zero (default 0).
inline const QString kDeviceStartPrefix = QStringLiteral("启动");

// Section "NetDevice": a plug-in is enabled when "Check_" + its description is non-zero
// (default 0).
inline const QString kNetDeviceCheckPrefix = QStringLiteral("Check_");

// "Setting.INI" beside the program: the analyser model, and the built-in operators'
// passwords as salted hashes (missing: the built-in default).
inline const QString kIniFile = QStringLiteral("Setting.INI");
inline const QString kIniSection = QStringLiteral("配置");
inline const QString kIniModel = QStringLiteral("仪器类型");
inline const QString kIniSystemPassword = QStringLiteral("SystemPassword");
inline const QString kIniDebuggerPassword = QStringLiteral("DebuggerPassword");

} // namespace AppSettings
