/*
 * Builds the first step's dialog by hand, naming its inputs after their control ids so that the
 * data exchange can find them, and moves the tube choice and the diameter between the widgets and
 * the members in both directions.
 */
#include "pages/CAdjustStep1.h"

#include "pages/DataExchange.h"
#include "widgets/DialogButtons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

CAdjustStep1::CAdjustStep1() : AdjustStepDialog(IDD, QStringLiteral("混匀参数"))
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("请选择全血采血量,程序将根据采血量调整混匀参数"), this));
    auto *tubes = new QHBoxLayout;
    const char *names[4] = {"5ml", "4ml", "3ml", "2ml"};
    for (int i = 0; i < 4; ++i) {
        auto *radio = new QRadioButton(QString::fromLatin1(names[i]), this);
        // The four ids have to run on from IDC_5ML, since DDX_Radio gets just the first id and the
        // count: i = 3 gives 1016 for "2ml", right before IDC_DIAMETER at 1017.
        radio->setObjectName(ControlName(IDC_5ML + i));
        tubes->addWidget(radio);
    }
    layout->addLayout(tubes);
    layout->addWidget(new QLabel(QStringLiteral("请输入试管的直径,以便调整血浆加样时针的下降高度\n\n注意:如果不填则不改变此参数"), this));
    auto *diameter = new QHBoxLayout;
    diameter->addWidget(new QLabel(QStringLiteral("试管直径(mm):"), this));
    auto *edit = new QLineEdit(this);
    edit->setObjectName(ControlName(IDC_DIAMETER));
    diameter->addWidget(edit);
    layout->addLayout(diameter);
    AddButtons(layout,
               {{1129, QStringLiteral("下一步&>")}, {1133, QStringLiteral("跳过(&S)")},
                {1131, QStringLiteral("完成(&O)")}, {1132, QStringLiteral("取消(&C)")}},
               {1133});
    UpdateData(false);
}

void CAdjustStep1::DoDataExchange(CDataExchange &dx)
{
    DDX_Radio(dx, IDC_5ML, 4, m_nTube);
    DDX_Text(dx, IDC_DIAMETER, m_strText);
}
