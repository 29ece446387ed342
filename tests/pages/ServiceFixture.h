#pragma once

#include "analyser/BusFixture.h"

#include "analyser/CCmdPimbra.h"
#include "analyser/CDeviceMotor.h"
#include "analyser/CDevicePump.h"
#include "analyser/CDeviceTest.h"
#include "pages/C485PropertyPage.h"
#include "pages/C485PropertySheet.h"
#include "pages/IPageHost.h"
#include "support/CScriptedPrompter.h"
#include "support/RenderingPath.h"
#include "widgets/DialogButtons.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLineEdit>
#include <functional>

// The application's side of the pages in a test: each modal dialog is answered by the
// next of the test's functions (cancelled with 2 when none is left), so no dialog waits
// for a person.
struct ServicePageHost : IPageHost
{
    QList<std::function<int(QDialog &)>> answers;
    QStringList shown;   // the object names of the dialogs run, in order

    QWidget *MainWindow() const override { return nullptr; }
    void PostFrameCommand(int) override {}
    int RunModal(QDialog &dialog) override
    {
        shown << dialog.objectName();
        if (answers.isEmpty())
            return 2;
        return answers.takeFirst()(dialog);
    }
};

// Simulated units behind a bus connection (BusFixture), the test page host, and helpers
// that drive the pages' controls by their ids.
class ServiceFixture : public BusFixture
{
protected:
    ServicePageHost host;

    ServiceFixture() { PageHost::Set(&host); }
    ~ServiceFixture() override { PageHost::Set(nullptr); }

    template<class T = QWidget>
    static T *item(QWidget *page, int id)
    {
        T *w = page->findChild<T *>(ControlName(id));
        EXPECT_NE(w, nullptr) << "control " << id;
        return w;
    }
    static QString text(QWidget *page, int id) { return item<QLineEdit>(page, id)->text(); }
    static void type(QWidget *page, int id, const QString &t) { item<QLineEdit>(page, id)->setText(t); }
    static void click(QWidget *page, int id) { item<QAbstractButton>(page, id)->click(); }

    // The sheet's page of a type, shown (built, filled and initialised).
    template<class Page>
    static Page *show(C485PropertySheet &sheet, Page *page)
    {
        EXPECT_NE(page, nullptr);
        if (page) {
            EXPECT_TRUE(sheet.SetActivePage(int(sheet.Pages().indexOf(page))));
        }
        return page;
    }

    // The frames sent since the journal was cleared, as "unit command data".
    QStringList frames(char unit = 0, char command = 0) const
    {
        QStringList list;
        for (const SimRequest &r : sim.requests()) {
            if ((!unit || r.unit == unit) && (!command || r.command == command))
                list << QString::fromLatin1(QByteArray() + r.unit + r.command + ' ' + r.data).trimmed();
        }
        return list;
    }

    static void render(QWidget &widget, const QString &name)
    {
        widget.resize(widget.sizeHint());
        widget.ensurePolished();
        const QPixmap picture = widget.grab();
        ASSERT_FALSE(picture.isNull());
        ASSERT_TRUE(picture.save(RenderingPath(name + QStringLiteral(".png"))));
    }
};
