#pragma once

#include "document/DocFixture.h"
#include "screens/IScreenHost.h"
#include "support/RenderingPath.h"

#include <QDialog>
#include <QWidget>
#include <functional>

// The application's side of the screens in a test: commands posted to the frame are
// recorded, and a modal dialog is answered by the test's function (cancelled when none is
// given), so no dialog ever waits for a person.
struct TestScreenHost : IScreenHost
{
    QList<int> posted;
    std::function<int(QDialog &)> answer;
    int modalRuns = 0;
    QStringList statusTexts;

    IDocumentHost *records = nullptr;

    QWidget *MainWindow() const override { return nullptr; }
    std::unique_ptr<CHemraRecordset> GetTestRecord(int serial, QDate date, bool create) override
    {
        return records ? records->GetTestRecord(serial, date, create) : nullptr;
    }
    void PostFrameCommand(int id) override { posted << id; }
    bool ShowStatusText(const QString &text) override
    {
        statusTexts << text;
        return true;
    }
    int RunModal(QDialog &dialog) override
    {
        ++modalRuns;
        if (!answer)
            return QDialog::Rejected;
        return answer(dialog);
    }
};

// A document on the test's Data.mdb (DocFixture) with the test host installed.
class ScreenFixture : public DocFixture
{
protected:
    void SetUp() override
    {
        DocFixture::SetUp();
        screenHost.records = &host;
        ScreenHost::Set(&screenHost);
    }
    void TearDown() override
    {
        ScreenHost::Set(nullptr);
        DocFixture::TearDown();
    }

    // Writes the widget's picture to build/renderings/<name>.png.
    static void Render(QWidget &widget, const QString &name) { ASSERT_TRUE(SaveRendering(widget, name)); }

    TestScreenHost screenHost;
};
