/*
 * Builds the closing page with its finish and cancel buttons and writes m_strText into the title
 * on loading; a save pass takes nothing from the page.
 */
#include "pages/CAdjustStep4.h"

#include "pages/DataExchange.h"
#include "widgets/DialogButtons.h"

#include <QLabel>
#include <QVBoxLayout>

CAdjustStep4::CAdjustStep4() : AdjustStepDialog(IDD, QStringLiteral("完成"))
{
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(this);
    title->setObjectName(ControlName(IDC_TITLE));
    layout->addWidget(title);
    layout->addWidget(new QLabel(QStringLiteral("点击完成将保存更改。"), this));
    layout->addWidget(new QLabel(QStringLiteral("点击取消将放弃更改。"), this));
    // Cancel has id 2 here, not the 1132 of the other steps.
    AddButtons(layout, {{1131, QStringLiteral("完成(&O)")}, {2, QStringLiteral("取消(&C)")}}, {1131});
}

void CAdjustStep4::DoDataExchange(CDataExchange &dx)
{
    if (!dx.m_bSaveAndValidate)
        DDX_Text(dx, IDC_TITLE, m_strText);
}
