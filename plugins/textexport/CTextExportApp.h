#pragma once

#include "platform/CClassRegistry.h"
#include "plugins/CPlugInApp.h"
#include "plugins/textexport/CBindItem.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QStringList>
#include <functional>
#include <memory>

// The application object of the text-export family: Jastel exports lines into a text
// file, Ivren exchanges lines keyed by barcode; both import the day's patients.
namespace TextExport {

class CTextExportApp : public PlugIn::CPlugInApp
{
public:
    explicit CTextExportApp(Flavour flavour);
    ~CTextExportApp() override;

    // Settings beside the module and the default Data.mdb; done by the module's load.
    void InitInstance();
    void ExitInstance();

    virtual const char *GetDesc() const = 0;
    // The sheet "配置" over the parent window; the settings are rewritten on OK.
    virtual void DoConfig(HWND parent);

    int BeginUpload(int showErrors);
    int Upload(int testDataId, int showErrors);
    int EndUpload();
    int Import(const char *operatorName, int showMessages);

    // The settings file: read silently (a missing or unreadable file keeps every value
    // as it was); written to a temporary file and renamed, false when it cannot be.
    bool LoadSettings(const QString &path);
    bool SaveSettings(const QString &path) const;
    QByteArray SettingsBytes() const;
    // The settings of bytes; false (nothing changed) when they cannot be read whole.
    bool ReadSettings(const QByteArray &bytes);

    // Splits one import line at its TABs; an empty text after a final TAB is no field.
    static QStringList SplitImportLine(const QString &line);

    Flavour flavour() const { return m_flavour; }
    const CClassRegistry &registry() const { return m_registry; }

    qint32 m_bAskExport = 1;
    QString m_strExportFile;
    qint32 m_bAskImport = 1;
    QString m_strImportFile;
    QStringList m_strImportFields;
    QString m_strSettingsPath;
    // Published while an upload refreshes the bindings.
    Published m_current;
    std::unique_ptr<CBindItems> m_pBindItems;
    std::unique_ptr<QFile> m_pExport;
    // The import's "now" (the date of today's rows and the time of new ones).
    std::function<QDateTime()> m_now = [] { return QDateTime::currentDateTime(); };

protected:
    // Runs the sheet with the export page, and the import page first when asked for;
    // on OK takes the pages' values and rewrites the settings file.
    void RunConfigSheet(QWidget *parent, bool withImportPage);

    Flavour m_flavour;
    CClassRegistry m_registry;
};

inline const QString kTextFilter = QStringLiteral("文本文件(*.txt);;所有文件(*.*)");
// The import columns' entry for a file column that is not imported.
inline const QString kSkippedColumn = QStringLiteral("<空>");
// The file-save and file-open dialogs of the export and import files (".txt" added to a
// name without extension); empty when cancelled.
QString ChooseSaveFile(QWidget *parent, const QString &current);
QString ChooseOpenFile(QWidget *parent, const QString &current);

} // namespace TextExport
