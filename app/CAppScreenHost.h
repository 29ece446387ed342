#pragma once

#include "pages/IPageHost.h"
#include "screens/IScreenHost.h"

class CHemraApp;

// The application's side of the screens' IScreenHost and the pages' IPageHost: its main
// window, commands posted to the main frame, and its modal runner (which tests replace).
class CAppScreenHost final : public IScreenHost, public IPageHost
{
public:
    explicit CAppScreenHost(CHemraApp &app) : m_app(app) {}

    QWidget *MainWindow() const override;
    void PostFrameCommand(int id) override;
    int RunModal(QDialog &dialog) override;
    int CurrentLevel() const override;
    QColor AppearanceColour() const override;
    std::unique_ptr<CHemraRecordset> GetTestRecord(int serial, QDate date, bool create) override;
    // The search screens (CAppScreenHostSearch.cpp).
    QWidget *CreateCentralView(const QString &className, int id) override;
    QString OperatorName() const override;
    int OperatorLevel() const override;
    bool IsGuest() const override;
    bool AllowDelete() const override;
    int PrintRecordList(CHemraRecordset *recordset, const PrintAdvance &advance) override;
    bool ExportRecord(CHemraRecordset *record, const QString &path) override;
    bool CanUpload() const override;
    int UploadRecords(const QList<int> &testDataIds) override;
    Database *LibraryDatabase() const override;
    int PrintRecords(CHemraRecordset *recordset, bool currentOnly) override;
    bool DownloadRecord(int testDataId, int flag) override;
    // The record list's system check: the "系统检测" sheet with the records' models.
    void ShowRepeatability(const QList<std::array<float, 2>> &models, const QString &text) override;
    bool ShowStatusText(const QString &text) override;

private:
    CHemraApp &m_app;
};
