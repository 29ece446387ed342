// "属性" on the workstation's plug-in page opens Kobrin's configuration, and from it the
// upload-item chooser, with the built Kobrin installed in the program folder.
#include "ModuleHostFixture.h"

#include "app/CNetDeviceProp.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace {

// Adds nothing to the fixture and serves to give the test its own suite name.
class KobrinProperties : public ModuleHostFixture
{
};

TEST_F(KobrinProperties, PropertiesOpensTheConfigurationAndItsItemChooser)
{
    install(QStringLiteral("NetDevices/"), {QStringLiteral("Kobrin")}, QStringLiteral(HEMRA_BINARY_DIR "/NetDevices/"));
    start();
    // These stay empty, and available stays 0, when a dialog does not open. The handler only
    // returns early in that case, and the checks at the end report the failure.
    QString config;
    QString chooser;
    int available = 0;
    app.onDialog = [&](QDialog &dialog) {
        auto *page = dialog.findChild<CNetDeviceProp *>();
        if (!page)
            return int(QDialog::Rejected);
        const QList<QListWidgetItem *> rows = page->List()->findItems(QStringLiteral("导出到Kobrin"), Qt::MatchExactly);
        if (rows.size() != 1)
            return int(QDialog::Rejected);
        page->List()->setCurrentItem(rows[0]);
        // The click on the properties button does not return until the configuration closes. The
        // steps are therefore queued beforehand and run in the event loop of the modal dialog.
        QTimer::singleShot(0, [&] {
            auto *sheet = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!sheet)
                return;
            config = sheet->windowTitle();
            // A missing radio button is reported through the title, so the comparison below fails
            // with a text that names it.
            if (!sheet->findChild<QRadioButton *>(QStringLiteral("1012")))
                config += QStringLiteral(" without 1012");
            // The same arrangement one level deeper: queued before button 1018 is clicked, because
            // that click blocks while the chooser is open.
            QTimer::singleShot(0, [&, sheet] {
                auto *items = qobject_cast<QDialog *>(QApplication::activeModalWidget());
                // If the chooser did not open, the active modal widget is still the configuration
                // itself, which must not be taken for it. The chooser is closed first and the
                // configuration in either case, so that both nested event loops end.
                if (items && items != sheet) {
                    chooser = items->windowTitle();
                    if (auto *list = items->findChild<QListWidget *>(QStringLiteral("1002")))
                        available = list->count();
                    items->reject();
                }
                sheet->reject();
            });
            sheet->findChild<QPushButton *>(QStringLiteral("1018"))->click();
        });
        page->PropertiesButton()->click();
        return int(QDialog::Rejected);
    };
    frame().RouteCommand(ID_NET_DEVICES);
    EXPECT_EQ(config, QStringLiteral("配置"));
    EXPECT_EQ(chooser, QStringLiteral("上传设定"));
    EXPECT_GT(available, 0);
}

} // namespace
