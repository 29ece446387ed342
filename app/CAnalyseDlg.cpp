/*
 * Edits nine of the shared analysis phrases through a table that ties each control id to a phrase
 * index. The constructor loads the phrases, builds one edit per table row and fills the edits;
 * accept() copies them back by the same table. Restoring the defaults acts on the shared phrases
 * directly, so Cancel does not bring the earlier ones back.
 */
#include "app/CAnalyseDlg.h"

#include "model/AnalysisText.h"
#include "widgets/DialogButtons.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// One row of the dialog. The phrase index does not follow the control order: control 1016 edits
// phrase 3, and 1018 edits phrase 1.
struct PhraseControl
{
    int id;
    const char *label;
    int phrase;
};

// Phrase 4 has no control: this dialog never changes it.
constexpr PhraseControl kControls[] = {
    {1015, "基本正常时显示:", 0},
    {1016, "当有3项以上偏高时显示为:", 3},
    {1017, "当有3项偏高时显示为:", 2},
    {1018, "当有2项偏高或2项以上异常时显示为:", 1},
    {1019, "当血糖偏高时显示为:", 5},
    {1020, "当血胆固醇或甘油三脂偏高时显示为:", 6},
    {1021, "当血沉和红细胞聚集指数偏高时显示为:", 7},
    {1022, "当血栓干重和血栓长度偏高时显示为:", 8},
    {1023, "当所有测试项目都不在正常值范围内时显示:", 9},
};
// Counts rows from the top of the table, so the grouped controls must stay its first entries.
constexpr int kGroupedControls = 4;   // in "全血,血浆,压积"

} // namespace

CAnalyseDlg::CAnalyseDlg(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("分析结果"));
    LoadAnalysePhrases();

    auto *group = new QGroupBox(QStringLiteral("全血,血浆,压积"), this);
    auto *groupForm = new QFormLayout(group);
    auto *form = new QFormLayout;
    for (int i = 0; i < int(std::size(kControls)); ++i) {
        auto *edit = new QLineEdit(this);
        // The object name is the key by which edit() finds this control again.
        edit->setObjectName(ControlName(kControls[i].id));
        edit->setMinimumWidth(320);
        (i < kGroupedControls ? groupForm : form)->addRow(QString::fromUtf8(kControls[i].label), edit);
    }
    auto *restore = new QPushButton(QStringLiteral("恢复默认"), this);
    restore->setObjectName(ControlName(IDC_RESTORE));
    // Keeps Enter from pressing this button instead of OK, which would throw away the typed
    // phrases.
    restore->setAutoDefault(false);
    connect(restore, &QPushButton::clicked, this, &CAnalyseDlg::OnRestoreDefaults);
    QDialogButtonBox *buttons = MakeOkCancelButtons(this);
    // The reset role neither accepts nor rejects, so the dialog stays open after a restore.
    buttons->addButton(restore, QDialogButtonBox::ResetRole);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(form);
    layout->addWidget(buttons);
    ShowPhrases();
}

QLineEdit *CAnalyseDlg::edit(int id) const
{
    // The search is recursive, which the edits inside the group box need; an id without a control
    // gives null.
    return findChild<QLineEdit *>(ControlName(id));
}

void CAnalyseDlg::ShowPhrases()
{
    // value() yields an empty string for an index past the end, so a short list shows blank edits.
    const QStringList &phrases = AnalysePhrases();
    for (const PhraseControl &c : kControls)
        edit(c.id)->setText(phrases.value(c.phrase));
}

void CAnalyseDlg::OnRestoreDefaults()
{
    RestoreDefaultAnalysePhrases();
    ShowPhrases();
}

void CAnalyseDlg::accept()
{
    // A reference to the shared list: the assignments below take effect for its other users at
    // once.
    QStringList &phrases = AnalysePhrases();
    // The list always holds the ten phrases once loaded; fill it up should it not.
    while (phrases.size() < kAnalysePhraseCount)
        phrases << QString();
    for (const PhraseControl &c : kControls)
        phrases[c.phrase] = edit(c.id)->text();
    QDialog::accept();
}
