/*
 * Shows two edits for the measured volumes and copies them to and from the float members. Validate
 * can refuse a step code; it judges the members and not the edits' text, so a saving exchange has
 * to come before it.
 */
#include "pages/CAdjustStep3.h"

#include "pages/AdjustFlow.h"
#include "pages/DataExchange.h"
#include "platform/CPrompter.h"
#include "widgets/DialogButtons.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

CAdjustStep3::CAdjustStep3() : AdjustStepDialog(IDD, QStringLiteral("加样量参数"))
{
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(this);
    title->setObjectName(ControlName(IDC_TITLE));
    layout->addWidget(title);
    layout->addWidget(new QLabel(QStringLiteral("测量1号和2号试管内水的量，单位为ul"), this));
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("2号位试管内加入量为(ul)："), this), 0, 0);
    auto *added = new QLineEdit(this);
    added->setObjectName(ControlName(IDC_ADDED));
    grid->addWidget(added, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("1号位试管内剩余量为(ul)："), this), 1, 0);
    auto *remaining = new QLineEdit(this);
    remaining->setObjectName(ControlName(IDC_REMAINING));
    grid->addWidget(remaining, 1, 1);
    layout->addLayout(grid);
    layout->addWidget(new QLabel(QStringLiteral("将测量值填入以上相应位置，\n\n    如果加样量在标准范围请按“跳过”，\n    如果不在标准范围请按“下一步”。"), this));
    AddButtons(layout,
               {{1130, QStringLiteral("&<上一步")}, {1129, QStringLiteral("下一步&>")},
                {1133, QStringLiteral("跳过(&S)")}, {1131, QStringLiteral("完成(&O)")},
                {1132, QStringLiteral("取消(&C)")}},
               {1133});
    UpdateData(false);
}

void CAdjustStep3::DoDataExchange(CDataExchange &dx)
{
    DDX_Text(dx, IDC_ADDED, m_fAdded);
    DDX_Text(dx, IDC_REMAINING, m_fRemaining);
    // The title is a label and is filled on loading only, while both volumes above go both ways.
    if (!dx.m_bSaveAndValidate)
        DDX_Text(dx, IDC_TITLE, m_strText);
}

bool CAdjustStep3::Validate(int code)
{
    // An added volume of 0 would make the sampling factor 0, by which every later sample
    // is divided: the plasma adjustment takes only a volume above 0.
    const bool adjusts = code == AdjustFlow::Next || code == AdjustFlow::Finish || code == AdjustFlow::Enter;
    // Written as a negated test so that NaN is refused along with 0 and negatives: 0.5 passes, 0
    // and -3 do not. Other codes, such as going back, are not held up, and with m_bPlasma false no
    // volume is checked.
    if (m_bPlasma && adjusts && !(m_fAdded > 0)) {
        AfxMessageBox(QStringLiteral("请输入一个数字。"), MB_ICONEXCLAMATION);
        if (auto *edit = findChild<QLineEdit *>(ControlName(IDC_ADDED))) {
            // Focus with the whole text selected lets the next typed number replace the refused
            // one.
            edit->setFocus();
            edit->selectAll();
        }
        return false;
    }
    return true;
}
