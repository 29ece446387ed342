// The workstation's plug-in page opens the configuration sheets of the built Jastel,
// Ivren and Ferrow, installed in its program folder's "NetDevices/".
#include "ModuleHostFixture.h"

#include "app/CNetDeviceProp.h"
#include "app/CSettingsSheet.h"
#include "platformgui/CDataSourceDlg.h"
#include "support/RenderingPath.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

namespace {

// The handler set in app.onDialog does the operator's part while the page is open. It has to be in
// place before ID_NET_DEVICES is routed, and the plug-in files have to be on disk before start().
class PlugInSheets : public ModuleHostFixture
{
protected:
    // The built plug-ins copied into the program folder's "NetDevices/".
    void installBuilt(const QStringList &names)
    {
        install(QStringLiteral("NetDevices/"), names, QStringLiteral(HEMRA_BINARY_DIR "/NetDevices/"));
    }

    // Runs "属性" for the page's row of that description while the plug-in page is open.
    void clickProperties(const QString &description)
    {
        // The description is captured by value because the handler stays stored in the application
        // object after this method has returned.
        app.onDialog = [description](QDialog &dialog) {
            auto *page = dialog.findChild<CNetDeviceProp *>();
            if (!page)
                return int(QDialog::Rejected);
            const auto rows = page->List()->findItems(description, Qt::MatchExactly);
            // ASSERT_EQ cannot stand in a lambda that returns int, so the count is only expected,
            // and the empty case is left separately before first() is called on the list.
            EXPECT_EQ(rows.size(), 1) << description.toStdString();
            if (rows.isEmpty())
                return int(QDialog::Rejected);
            page->List()->setCurrentItem(rows.first());
            page->PropertiesButton()->click();
            return int(QDialog::Rejected);
        };
        frame().RouteCommand(ID_NET_DEVICES);
    }
};

TEST_F(PlugInSheets, PropertiesOpensEachPlugInsOwnSheet)
{
    const QString folder = home() + QStringLiteral("NetDevices/");
    QDir().mkpath(folder);
    for (const char *name : {"Jastel", "Ivren", "Ferrow", "Gallin"}) {
        const QString path = folder + QString::fromLatin1(name) + QStringLiteral(".so");
        // QFile::copy never overwrites: it returns false when the target exists, so a leftover
        // plug-in of that name stops the test here.
        ASSERT_TRUE(QFile::copy(QStringLiteral(HEMRA_BINARY_DIR "/NetDevices/") + name + ".so", path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }
    start();
    QStringList sheets;
    // This handler holds the local list by reference, which works because RouteCommand runs it
    // before the test body ends.
    app.onDialog = [&](QDialog &dialog) {
        auto *page = dialog.findChild<CNetDeviceProp *>();
        if (!page)
            return int(QDialog::Rejected);
        for (int row = 0; row < page->List()->count(); ++row) {
            page->List()->setCurrentRow(row);
            // Clicking the button blocks in the sheet's own modal loop, so the reading is queued
            // first and fires once that loop runs. The row's text is copied into the timer's
            // lambda. Without a modal sheet nothing is added, and the final comparison fails for
            // lack of an entry.
            QTimer::singleShot(0, [&sheets, text = page->List()->item(row)->text()] {
                QWidget *sheet = QApplication::activeModalWidget();
                if (!sheet)
                    return;
                QStringList tabs;
                auto *pages = sheet->findChild<QTabWidget *>();
                // The null test in the loop condition lets a sheet without tabs through: it yields
                // an empty last part, as in "name:title:".
                for (int i = 0; pages && i < pages->count(); ++i)
                    tabs << pages->tabText(i);
                sheets << text + u':' + sheet->windowTitle() + u':' + tabs.join(u',');
                if (text.startsWith(QStringLiteral("Gallin")))
                    EXPECT_TRUE(SaveRendering(*sheet, QStringLiteral("GallinSheetFromPlugInPage")));
                // Rejecting the sheet ends its loop, so the click returns and the next row can be
                // tried.
                static_cast<QDialog *>(sheet)->reject();
            });
            page->PropertiesButton()->click();
        }
        return int(QDialog::Rejected);
    };
    frame().RouteCommand(ID_NET_DEVICES);
    // Sorting makes the comparison independent of the page's row order. The three names in Latin
    // letters come before "文本导出程序", as the strings are ordered by character code.
    sheets.sort();
    EXPECT_EQ(sheets, (QStringList {QStringLiteral("Ferrow医院联网程序:配置:HIS,LIS"),
                                    QStringLiteral("Gallin门诊部联网程序:配置:HIS,LIS"),
                                    QStringLiteral("Ivren医院数据导入导出程序:配置:导入病人信息,导出结果"),
                                    QStringLiteral("文本导出程序:配置:导出结果")}));
}

// Harnet's configuration is the data-source chooser; cancelling it stores nothing.
TEST_F(PlugInSheets, PropertiesOpensHarnetsDataSourceChooser)
{
    installBuilt({QStringLiteral("Harnet")});
    start();
    // Requests recorded during the start are dropped, so the single call expected below can only
    // come from the button.
    prompter().clear();
    clickProperties(QStringLiteral("Harnet体检中心"));
    const auto calls = prompter().calls();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls.first().kind, CScriptedPrompter::Kind::DataSource);
    EXPECT_FALSE(QFile::exists(home() + QStringLiteral("NetDevices/Harnet.Config")));

    // The chooser as the operator sees it, with the sources the driver manager offered.
    CDataSourceDlg chooser(prompter().offeredDataSources(), QString());
    // The scripted prompter only recorded the request, so a separate dialog is built from the
    // offered sources for the picture.
    EXPECT_TRUE(SaveRendering(chooser, QStringLiteral("HarnetChooser")));
}

} // namespace
