/*
 * Moves the alarm settings between three places: the page's controls, the document's fields and
 * the workstation settings. LoadFromDocument fills the controls from the document, OnValidate
 * parses them back into it, and OnOK saves the document's fields rather than the text of the
 * edits, so a successful OnValidate has to come before it. The table kLimits drives the building,
 * loading, checking and saving of the limits, which keeps the four loops in step.
 */
#include "app/CPropAlarm.h"

#include "document/CHemraDoc.h"
#include "document/DocumentSettings.h"
#include "platform/CPrompter.h"
#include "platform/CSettingsStore.h"
#include "platform/NumberText.h"
#include "widgets/CInputDlg.h"
#include "widgets/DialogButtons.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QVariant>

namespace {

// One pair of limits: its two edits, its two fields in the document and its two settings keys. The
// pointers to members let one loop reach different fields of the same document.
struct Limit
{
    int minId;
    int maxId;
    const char *label;
    float CHemraDoc::*min;
    float CHemraDoc::*max;
    // The keys are held by address, so building this table does not read the strings; they are
    // read when OnOK runs.
    const QString *minKey;
    const QString *maxKey;
};

// The order here is the order of the rows on the page and the first index of values in OnValidate.
const Limit kLimits[] = {
    {CPropAlarm::IDC_VISC_HIGH_MIN, CPropAlarm::IDC_VISC_HIGH_MAX, "全血高切粘度", &CHemraDoc::fViscHighMin,
     &CHemraDoc::fViscHighMax, &DocumentSettings::kViscHighMin, &DocumentSettings::kViscHighMax},
    {CPropAlarm::IDC_VISC_LOW_MIN, CPropAlarm::IDC_VISC_LOW_MAX, "全血低切粘度", &CHemraDoc::fViscLowMin,
     &CHemraDoc::fViscLowMax, &DocumentSettings::kViscLowMin, &DocumentSettings::kViscLowMax},
    {CPropAlarm::IDC_PLASM_MIN, CPropAlarm::IDC_PLASM_MAX, "血浆粘度", &CHemraDoc::fPlasmMin,
     &CHemraDoc::fPlasmMax, &DocumentSettings::kPlasmMin, &DocumentSettings::kPlasmMax},
};

// The position of a text is the style number kept in nHandleStyle and saved, so changing the order
// changes what stored settings mean.
const char *const kStyleTexts[] = {
    "标记,然后继续测试下一个样本",
    "报警,暂停测试,等待处理后继续",
    "重新测试,超过最大次数后,报警并暂停",
    "重新测试,超过最大次数后,标记并继续",
};
// Runs parallel to kStyleTexts. The ids are not consecutive (1014 is followed by 1078), so they
// cannot be computed from the style number.
constexpr int kStyleIds[] = {CPropAlarm::IDC_STYLE_0, CPropAlarm::IDC_STYLE_1, CPropAlarm::IDC_STYLE_2,
                             CPropAlarm::IDC_STYLE_3};

// Parses one edit as the framework's exchange does; false after telling the operator.
template <class T>
bool ParseEdit(QLineEdit *edit, T &out)
{
    QVariant value;
    // Whatever is not float is parsed as an int, so T must be one of these two.
    const int type = std::is_same_v<T, float> ? QMetaType::Float : QMetaType::Int;
    const QString error = CInputDlg::ParseValue(edit->text(), type, &value);
    if (!error.isEmpty()) {
        AfxMessageBox(error, MB_ICONEXCLAMATION);
        // Focus and selection go to the refused text, so that typing replaces it.
        edit->setFocus();
        edit->selectAll();
        return false;
    }
    // Reached only after a good parse; a refused text leaves out as it was.
    out = value.value<T>();
    return true;
}

} // namespace

CPropAlarm::CPropAlarm(CHemraDoc &doc, QWidget *parent) : CSettingsPage(parent), m_doc(doc)
{
    setWindowTitle(QStringLiteral("报警设置"));
    auto *limits = new QGridLayout;
    limits->addWidget(new QLabel(QStringLiteral("最小值"), this), 0, 1);
    limits->addWidget(new QLabel(QStringLiteral("最大值"), this), 0, 2);
    int row = 1;
    for (const Limit &limit : kLimits) {
        limits->addWidget(new QLabel(QString::fromUtf8(limit.label), this), row, 0);
        for (int id : {limit.minId, limit.maxId}) {
            auto *edit = new QLineEdit(this);
            edit->setObjectName(ControlName(id));
            // textEdited fires for typing but not for setText, so LoadFromDocument does not mark
            // the page as changed.
            connect(edit, &QLineEdit::textEdited, this, &CSettingsPage::changed);
            limits->addWidget(edit, row, id == limit.minId ? 1 : 2);
        }
        ++row;
    }

    auto *styleBox = new QGroupBox(QStringLiteral("处理方式"), this);
    auto *styleLayout = new QVBoxLayout(styleBox);
    m_styles = new QButtonGroup(this);
    for (int i = 0; i < 4; ++i) {
        auto *radio = new QRadioButton(QString::fromUtf8(kStyleTexts[i]), styleBox);
        radio->setObjectName(ControlName(kStyleIds[i]));
        // The button's id in the group is the style number, so checkedId() needs no translation.
        m_styles->addButton(radio, i);
        styleLayout->addWidget(radio);
    }
    connect(m_styles, &QButtonGroup::idClicked, this, &CSettingsPage::changed);
    auto *retry = new QGridLayout;
    auto *retryEdit = new QLineEdit(this);
    retryEdit->setObjectName(ControlName(IDC_MAX_RETRY));
    connect(retryEdit, &QLineEdit::textEdited, this, &CSettingsPage::changed);
    retry->addWidget(new QLabel(QStringLiteral("最大次数:"), this), 0, 0);
    retry->addWidget(retryEdit, 0, 1);
    styleLayout->addLayout(retry);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(limits);
    layout->addWidget(styleBox);
    layout->addStretch();
    // Must come last: it looks the edits up by name and uses them without a null check.
    LoadFromDocument();
}

QLineEdit *CPropAlarm::edit(int id) const
{
    return findChild<QLineEdit *>(ControlName(id));
}

int CPropAlarm::handleStyle() const
{
    // Gives -1 when no button is checked.
    return m_styles->checkedId();
}

void CPropAlarm::setHandleStyle(int style)
{
    // A style outside 0 to 3 has no button and leaves the choice as it is.
    if (QAbstractButton *radio = m_styles->button(style))
        radio->setChecked(true);
}

void CPropAlarm::LoadFromDocument()
{
    for (const Limit &limit : kLimits) {
        // %g keeps six significant digits: 12.34567 is shown as 12.3457.
        edit(limit.minId)->setText(NumberText::format("%g", double(m_doc.*limit.min)));
        edit(limit.maxId)->setText(NumberText::format("%g", double(m_doc.*limit.max)));
    }
    setHandleStyle(m_doc.nHandleStyle);
    edit(IDC_MAX_RETRY)->setText(QString::number(m_doc.nMaxRetryTimes));
}

bool CPropAlarm::OnValidate()
{
    // Every field is checked before any reaches the document.
    float values[std::size(kLimits)][2] = {};
    int retries = 0;
    for (size_t i = 0; i < std::size(kLimits); ++i) {
        // The first bad field ends the check, so the operator gets one message at a time.
        if (!ParseEdit(edit(kLimits[i].minId), values[i][0]) || !ParseEdit(edit(kLimits[i].maxId), values[i][1]))
            return false;
    }
    if (!ParseEdit(edit(IDC_MAX_RETRY), retries))
        return false;
    for (size_t i = 0; i < std::size(kLimits); ++i) {
        m_doc.*kLimits[i].min = values[i][0];
        m_doc.*kLimits[i].max = values[i][1];
    }
    // Without a checked button the -1 becomes style 0; 2 stays 2.
    m_doc.nHandleStyle = std::max(0, handleStyle());
    m_doc.nMaxRetryTimes = retries;
    return true;
}

void CPropAlarm::OnOK()
{
    using namespace DocumentSettings;
    CSettingsStore store(CSettingsStore::kWorkstation);
    for (const Limit &limit : kLimits) {
        store.WriteProfileString(kAlarm, *limit.minKey, NumberText::format("%g", double(m_doc.*limit.min)));
        store.WriteProfileString(kAlarm, *limit.maxKey, NumberText::format("%g", double(m_doc.*limit.max)));
    }
    store.WriteProfileInt(kAlarm, kHandleStyle, m_doc.nHandleStyle);
    store.WriteProfileInt(kAlarm, kMaxRetryTimes, m_doc.nMaxRetryTimes);
}

void CPropAlarm::OnCancel()
{
    // Values an Apply or a refused OK put into the document are undone.
    m_doc.ReadAlarmSettings();
}
