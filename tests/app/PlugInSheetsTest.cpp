// The workstation's plug-in page opens the configuration sheets of the built Jastel,
// Ivren and Ferrow, installed in its program folder's "NetDevices/".
#include "ModuleHostFixture.h"

#include "app/CNetDeviceProp.h"
#include "app/CSettingsSheet.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

namespace {

class PlugInSheets : public ModuleHostFixture
{
};

TEST_F(PlugInSheets, PropertiesOpensEachPlugInsOwnSheet)
{
    const QString folder = home() + QStringLiteral("NetDevices/");
    QDir().mkpath(folder);
    for (const char *name : {"Jastel", "Ivren", "Ferrow"}) {
        const QString path = folder + QString::fromLatin1(name) + QStringLiteral(".so");
        ASSERT_TRUE(QFile::copy(QStringLiteral(HEMRA_BINARY_DIR "/NetDevices/") + name + ".so", path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }
    start();
    QStringList sheets;
    app.onDialog = [&](QDialog &dialog) {
        auto *page = dialog.findChild<CNetDeviceProp *>();
        if (!page)
            return int(QDialog::Rejected);
        for (int row = 0; row < page->List()->count(); ++row) {
            page->List()->setCurrentRow(row);
            QTimer::singleShot(0, [&sheets, text = page->List()->item(row)->text()] {
                QWidget *sheet = QApplication::activeModalWidget();
                if (!sheet)
                    return;
                QStringList tabs;
                auto *pages = sheet->findChild<QTabWidget *>();
                for (int i = 0; pages && i < pages->count(); ++i)
                    tabs << pages->tabText(i);
                sheets << text + u':' + sheet->windowTitle() + u':' + tabs.join(u',');
                static_cast<QDialog *>(sheet)->reject();
            });
            page->PropertiesButton()->click();
        }
        return int(QDialog::Rejected);
    };
    frame().RouteCommand(ID_NET_DEVICES);
    sheets.sort();
    EXPECT_EQ(sheets, (QStringList {QStringLiteral("Ferrow医院联网程序:配置:HIS,LIS"),
                                    QStringLiteral("Ivren医院数据导入导出程序:配置:导入病人信息,导出结果"),
                                    QStringLiteral("文本导出程序:配置:导出结果")}));
}

} // namespace
