// "属性" on the plug-in page opens the configuration of the built upload plug-ins (Nolbe,
// Pastri, Lomar, Mervik) and, from them, the upload-item chooser and Lomar's binding
// dialog; each is rendered as the operator meets it.
#include "ModuleHostFixture.h"

#include "app/CNetDeviceProp.h"
#include "platform/CSettingsStore.h"
#include "support/RenderingPath.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

namespace {

// Drives the upload plug-ins' configuration dialogs through a chain of nested modal loops. The
// test copies the plug-ins, starts the host and routes one command; the onDialog hook then selects
// each listed plug-in and clicks its properties button. Each click blocks until its dialog closes,
// so OnNextModal has to queue the handler before the click, and a handler may queue another for a
// dialog opened from its own. All handlers add to one list of opened titles, which the test counts
// once the command has returned.
class UploadPlugInConfig : public ModuleHostFixture
{
protected:
    // Runs act on the modal dialog that the next step opens (once it is up).
    static void OnNextModal(std::function<void(QDialog &)> act)
    {
        // The zero timer cannot fire before control is back in an event loop, and the first to run
        // is that of the dialog the following click opens. The lambda holds its own copy of act
        // because this function has returned by then.
        QTimer::singleShot(0, [act] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog) {
                ADD_FAILURE() << "no modal dialog";
                return;
            }
            act(*dialog);
        });
    }

    static QPushButton *Button(QDialog &dialog, const char *id)
    {
        // The object names are control numbers, unique only within one dialog: "1005" opens the
        // binding dialog from Lomar's configuration, but adds a row inside the binding dialog.
        auto *button = dialog.findChild<QPushButton *>(QString::fromLatin1(id));
        EXPECT_NE(button, nullptr) << id;
        return button;
    }

    static void Render(QDialog &dialog, const QString &name)
    {
        EXPECT_TRUE(SaveRendering(dialog, name)) << name.toStdString();
    }

    // Lomar: a data source chosen (its password masked in the edit) and a binding set made
    // in the binding dialog; both rendered, then cancelled.
    void ConfigureLomar(QDialog &config, QStringList &opened)
    {
        // The prompter's answer must be set before button 1001 is clicked, as the click asks for
        // the data source and fills the edit checked below.
        prompter().answerDataSource(QStringLiteral("Driver=SQLite3;Database=") + TestEnv::root()
                                    + QStringLiteral("lis.db;UID=lab;PWD=secret"));
        Button(config, "1001")->click();
        auto *connect = config.findChild<QLineEdit *>(QStringLiteral("1000"));
        // A failed ASSERT leaves only this function; the caller still renders and rejects the
        // configuration, so its modal loop ends.
        ASSERT_NE(connect, nullptr);
        EXPECT_TRUE(connect->text().contains(QStringLiteral("PWD=******"))) << connect->text().toStdString();

        OnNextModal([&opened](QDialog &bind) {
            opened << bind.windowTitle();
            auto *table = bind.findChild<QLineEdit *>(QStringLiteral("1000"));
            auto *remote = bind.findChild<QLineEdit *>(QStringLiteral("1006"));
            auto *local = bind.findChild<QComboBox *>(QStringLiteral("1007"));
            ASSERT_TRUE(table && remote && local);
            table->setText(QStringLiteral("LIS_RESULT"));
            const struct { const char *remote; QString local; } rows[] = {
                {"PATNAME", QStringLiteral("姓名")}, {"V1", QStringLiteral("全血粘度1")},
                {"R1", QStringLiteral("全血切变率1")}};
            // Each turn fills both sides of one pair and clicks add, so three turns give the three
            // tree rows expected below.
            for (const auto &row : rows) {
                remote->setText(QString::fromLatin1(row.remote));
                local->setCurrentIndex(local->findText(row.local));
                Button(bind, "1005")->click();
            }
            EXPECT_EQ(bind.findChild<QTreeWidget *>(QStringLiteral("1002"))->topLevelItemCount(), 3);
            Render(bind, QStringLiteral("lomar-bind"));
            // Accepting hands the binding set to the configuration, which lists it under the table
            // name typed above; a reject here would leave the list without it.
            bind.accept();
        });
        Button(config, "1005")->click();
        auto *sets = config.findChild<QListWidget *>(QStringLiteral("1002"));
        ASSERT_NE(sets, nullptr);
        // The click above returned only after the binding dialog closed, so the list can be read
        // at once.
        ASSERT_EQ(sets->count(), 1);
        EXPECT_EQ(sets->item(0)->text(), QStringLiteral("LIS_RESULT"));
    }
};

TEST_F(UploadPlugInConfig, PropertiesOpensEachConfigurationAndItsDialogs)
{
    const QString folder = home() + QStringLiteral("NetDevices/");
    QDir().mkpath(folder);
    for (const char *name : {"Nolbe", "Pastri", "Lomar", "Mervik"}) {
        const QString path = folder + QString::fromLatin1(name) + QStringLiteral(".so");
        // QFile::copy does not overwrite: a file already at the target fails the test here.
        ASSERT_TRUE(QFile::copy(QStringLiteral(HEMRA_BINARY_DIR "/NetDevices/") + name + ".so", path)) << name;
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }
    // The plug-ins are in place before the host starts, so they are there whenever it looks for
    // them.
    start();

    QStringList opened;
    const QString lomar = QStringLiteral("ODBC 驱动程序");
    const QMap<QString, QString> renderings = {{QStringLiteral("导出到Zorvik数据库"), QStringLiteral("nolbe-plugin-config")},
                                               {QStringLiteral("导出到Yemba数据库"), QStringLiteral("pastri-plugin-config")},
                                               {QStringLiteral("RS232 驱动程序"), QStringLiteral("mervik-plugin-config")},
                                               {lomar, QStringLiteral("lomar-config")}};
    // A dialog without the plug-in page is answered with Rejected, untouched. The checks inside
    // are EXPECTs because ASSERT needs a function returning void, and this one returns int.
    app.onDialog = [&](QDialog &dialog) {
        auto *page = dialog.findChild<CNetDeviceProp *>();
        if (!page)
            return int(QDialog::Rejected);
        EXPECT_EQ(page->List()->count(), 4);
        for (int row = 0; row < page->List()->count(); ++row) {
            const QString description = page->List()->item(row)->text();
            // The properties button works on the current row, so the row is selected before the
            // click.
            page->List()->setCurrentRow(row);
            OnNextModal([&, description](QDialog &config) {
                opened << description + u':' + config.windowTitle();
                if (description == lomar) {
                    ConfigureLomar(config, opened);
                } else if (QPushButton *items = config.findChild<QPushButton *>(QStringLiteral("1018"))) {
                    OnNextModal([&opened](QDialog &upload) {
                        opened << upload.windowTitle();
                        Render(upload, QStringLiteral("plugin-upload-items"));
                        upload.reject();
                    });
                    items->click();
                }
                EXPECT_TRUE(renderings.contains(description)) << description.toStdString();
                // Rendered after the nested dialogs have closed, so Lomar's picture shows the
                // chosen source and the new binding set. A description not in the map still gets a
                // picture, under the fallback name.
                Render(config, renderings.value(description, QStringLiteral("unknown-plugin-config")));
                config.reject();
            });
            page->PropertiesButton()->click();
        }
        return int(QDialog::Rejected);
    };
    frame().RouteCommand(ID_NET_DEVICES);

    // Four configurations, Lomar's binding dialog and one upload-item chooser make 6; a second
    // plug-in with a button 1018 would make it 7.
    EXPECT_EQ(opened.size(), 6) << opened.join(u'\n').toStdString();
    EXPECT_TRUE(opened.contains(lomar + QStringLiteral(":ODBC配置")));
    EXPECT_TRUE(opened.contains(QStringLiteral("绑定")));
    EXPECT_TRUE(opened.contains(QStringLiteral("上传设定")));
    // Cancelled: Lomar wrote no settings.
    EXPECT_FALSE(QFile::exists(CSettingsStore::folderPath() + QStringLiteral("Lomar.config")));
}

} // namespace
