#pragma once

#include "document/CmdFixture.h"
#include "model/QcFixture.h"
#include "pages/IPageHost.h"
#include "support/RenderingPath.h"

#include <QDialog>
#include <functional>

// The application's side of the pages in a test: a modal dialog is answered by the
// test's function (cancelled when none is given), with the operator's level the test sets.
struct QcPageHost : IPageHost
{
    std::function<int(QDialog &)> answer;
    int modalRuns = 0;
    int level = 0;

    QWidget *MainWindow() const override { return nullptr; }
    void PostFrameCommand(int) override {}
    int RunModal(QDialog &dialog) override
    {
        ++modalRuns;
        return answer ? answer(dialog) : int(QDialog::Rejected);
    }
    int CurrentLevel() const override { return level; }
};

// The document (CmdFixture), the delivered QC.mdb and the test's page host.
class PageFixture : public CmdFixture, public QcFixture
{
protected:
    void SetUp() override
    {
        CmdFixture::SetUp();
        PageHost::Set(&pageHost);
    }
    void TearDown() override
    {
        PageHost::Set(nullptr);
        CmdFixture::TearDown();
    }

    // Writes the widget's picture to build/renderings/<name>.png.
    static void Render(QWidget &widget, const QString &name) { ASSERT_TRUE(SaveRendering(widget, name)); }

    QcPageHost pageHost;
};
