/*
 * Gives the view factory a maker for each of the two quality-control views; a maker builds its
 * view under the parent passed in.
 */
#include "pages/RegisterPages.h"

#include "pages/CQCFormView.h"
#include "pages/CQCView.h"
#include "widgets/ViewFactory.h"

void RegisterPages()
{
    ViewFactory::RegisterOnce(QStringLiteral("CQCFormView"),
                              [](QWidget *parent) -> QWidget * { return new CQCFormView(parent); });
    ViewFactory::RegisterOnce(QStringLiteral("CQCView"), [](QWidget *parent) -> QWidget * { return new CQCView(parent); });
}
