#include "screens/RegisterScreens.h"

#include "screens/CFlatView.h"
#include "screens/CItemListView.h"
#include "screens/CQueryContainerView.h"
#include "screens/CQueryResultEditView.h"
#include "screens/CRecordEditView.h"
#include "screens/CStringGridView.h"
#include "screens/CTestContainView.h"
#include "screens/CTestGridView.h"
#include "widgets/ViewFactory.h"

void RegisterScreens()
{
    ViewFactory::RegisterOnce(QStringLiteral("CItemListView"),
                              [](QWidget *parent) -> QWidget * { return new CItemListView(parent); });
    ViewFactory::RegisterOnce(QStringLiteral("CFlatView"), [](QWidget *parent) -> QWidget * { return new CFlatView(parent); });
    ViewFactory::RegisterOnce(QStringLiteral("CTestGridView"),
                              [](QWidget *parent) -> QWidget * { return new CTestGridView(parent); });
    ViewFactory::RegisterOnce(QStringLiteral("CRecordEditView"),
                              [](QWidget *parent) -> QWidget * { return new CRecordEditView(parent); });
    ViewFactory::RegisterOnce(QStringLiteral("CStringGridView"),
                              [](QWidget *parent) -> QWidget * { return new CStringGridView(parent); });
    ViewFactory::RegisterOnce(QStringLiteral("CTestContainView"),
                              [](QWidget *parent) -> QWidget * { return new CTestContainView(parent); });
    ViewFactory::RegisterOnce(QStringLiteral("CQueryContainerView"),
                              [](QWidget *parent) -> QWidget * { return new CQueryContainerView(parent); });
    ViewFactory::RegisterOnce(QStringLiteral("CQueryResultEditView"),
                              [](QWidget *parent) -> QWidget * { return new CQueryResultEditView(parent); });
}
