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
    QColor AppearanceColour() const override;
    std::unique_ptr<CHemraRecordset> GetTestRecord(int serial, QDate date, bool create) override;
    Database *LibraryDatabase() const override;
    int PrintRecords(CHemraRecordset *recordset, bool currentOnly) override;
    bool DownloadRecord(int testDataId, int flag) override;

private:
    CHemraApp &m_app;
};
