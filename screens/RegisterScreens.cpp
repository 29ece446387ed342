/*
 * Fills the view factory with makers for six screen widgets, each a lambda that builds its widget
 * under the parent it is handed. No widget is made here; that happens when the factory is asked
 * for the name. RegisterOnce looks the name up first, so the earliest registration wins and a
 * second run changes nothing.
 */
#include "screens/RegisterScreens.h"

#include "screens/CFlatView.h"
#include "screens/CItemListView.h"
#include "screens/CRecordEditView.h"
#include "screens/CStringGridView.h"
#include "screens/CTestContainView.h"
#include "screens/CTestGridView.h"
#include "widgets/ViewFactory.h"

namespace {

// A class already registered keeps its maker (a test's double put in first).
void RegisterOnce(const QString &className, ViewFactory::Maker maker)
{
    if (!ViewFactory::IsRegistered(className))
        ViewFactory::Register(className, std::move(maker));
}

} // namespace

void RegisterScreens()
{
    // The string is the only link between a request and its class, so a renamed class needs its
    // string kept in step with those who ask for it.
    RegisterOnce(QStringLiteral("CItemListView"), [](QWidget *parent) -> QWidget * { return new CItemListView(parent); });
    RegisterOnce(QStringLiteral("CFlatView"), [](QWidget *parent) -> QWidget * { return new CFlatView(parent); });
    RegisterOnce(QStringLiteral("CTestGridView"), [](QWidget *parent) -> QWidget * { return new CTestGridView(parent); });
    RegisterOnce(QStringLiteral("CRecordEditView"),
                 [](QWidget *parent) -> QWidget * { return new CRecordEditView(parent); });
    RegisterOnce(QStringLiteral("CStringGridView"),
                 [](QWidget *parent) -> QWidget * { return new CStringGridView(parent); });
    RegisterOnce(QStringLiteral("CTestContainView"),
                 [](QWidget *parent) -> QWidget * { return new CTestContainView(parent); });
}
