/*
 * Builds a page of instructions without inputs; the one thing exchanged is the title, which the
 * constructor leaves empty and a loading pass fills from m_strText.
 */
#include "pages/CAdjustStep2.h"

#include "pages/DataExchange.h"
#include "widgets/DialogButtons.h"

#include <QLabel>
#include <QVBoxLayout>

CAdjustStep2::CAdjustStep2() : AdjustStepDialog(IDD, QStringLiteral("加样量参数"))
{
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(this);
    title->setObjectName(ControlName(IDC_TITLE));
    layout->addWidget(title);
    layout->addWidget(new QLabel(
        QStringLiteral("请在1号孔位放一支装有 3 ml水的试管,在2号孔位放一支空管,\n\n准备好后按下一步."), this));
    AddButtons(layout,
               {{1130, QStringLiteral("&<上一步")}, {1129, QStringLiteral("下一步&>")},
                {1133, QStringLiteral("跳过(&S)")}, {1131, QStringLiteral("完成(&O)")},
                {1132, QStringLiteral("取消(&C)")}},
               {1133});
}

void CAdjustStep2::DoDataExchange(CDataExchange &dx)
{
    // The title is written but not read back: a save pass leaves m_strText as it is.
    if (!dx.m_bSaveAndValidate)
        DDX_Text(dx, IDC_TITLE, m_strText);
}
