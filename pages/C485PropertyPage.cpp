/*
 * Carries the shared life cycle and tools of the service pages. A page goes through two stages:
 * EnsureBuilt makes the grid, lets the subclass fill it and copies the fields into the controls,
 * then EnsureCreated runs OnInitDialog on the first showing. Controls are tied to code by object
 * name alone, so the makers, the text accessors and the data exchange meet through
 * ControlName(id). Errors travel as exceptions: Send and WaitReady throw, and RunHandler turns
 * what they throw into a message box and a false result.
 */
#include "pages/C485PropertyPage.h"

#include "analyser/CCmd485.h"
#include "analyser/CDeviceDesc.h"
#include "analyser/CDeviceException.h"
#include "analyser/CException.h"
#include "model/CModelInfo.h"
#include "pages/DataExchange.h"
#include "pages/WaitCursor.h"
#include "widgets/DialogButtons.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <optional>

C485PropertyPage::C485PropertyPage(int idd, const QString &caption, CCmd485 &bus)
    : m_idd(idd), m_caption(caption), m_bus(bus)
{
    // The id becomes part of the object name, so the pump page with IDD 230 is called "IDD_230".
    setObjectName(QStringLiteral("IDD_%1").arg(idd));
}

C485PropertyPage::~C485PropertyPage() = default;

const CModelInfo &C485PropertyPage::Model() const
{
    return m_bus.Model();
}

void C485PropertyPage::EnsureBuilt()
{
    if (m_built)
        return;
    m_built = true;
    // The grid must exist before BuildControls, because subclasses place their controls through
    // Grid().
    m_grid = new QGridLayout(this);
    BuildControls();
    // rowCount() is the index just past the last used row, so an empty row takes the spare height
    // and the controls stay at the top. With rows 0 to 3 in use the stretch goes to row 4.
    m_grid->setRowStretch(m_grid->rowCount(), 1);
    // This has to follow BuildControls, since the exchange can only fill controls that already
    // exist.
    UpdateData(false);
}

void C485PropertyPage::EnsureCreated()
{
    if (m_created)
        return;
    EnsureBuilt();
    // Set before OnInitDialog, so a nested call during initialisation returns at once, and an
    // initialisation that ended in an error is not repeated at the next showing.
    m_created = true;
    OnInitDialog();
}

bool C485PropertyPage::UpdateData(bool saveAndValidate)
{
    CDataExchange dx(this, saveAndValidate);
    DoDataExchange(dx);
    return !dx.m_bFailed;
}

bool C485PropertyPage::OnKillActive()
{
    // A page that was built but never shown has nothing typed into it, so it may be left without
    // an exchange.
    return !m_created || UpdateData(true);
}

QWidget *C485PropertyPage::GetDlgItem(int id) const
{
    // The search is recursive, so controls inside group boxes are found too. It starts at this
    // page, which lets several pages use the same id, such as 1001, but within one page an id must
    // be unique.
    return findChild<QWidget *>(ControlName(id));
}

QString C485PropertyPage::GetDlgItemText(int id) const
{
    if (auto *edit = qobject_cast<QLineEdit *>(GetDlgItem(id)))
        return edit->text();
    if (auto *label = qobject_cast<QLabel *>(GetDlgItem(id)))
        return label->text();
    // A missing control, or one that is neither an edit nor a label, gives an empty string.
    return QString();
}

void C485PropertyPage::SetDlgItemText(int id, const QString &text)
{
    if (auto *edit = qobject_cast<QLineEdit *>(GetDlgItem(id)))
        edit->setText(text);
    else if (auto *label = qobject_cast<QLabel *>(GetDlgItem(id)))
        label->setText(text);
}

void C485PropertyPage::SetDlgItemInt(int id, int value)
{
    SetDlgItemText(id, QString::number(value));
}

void C485PropertyPage::ShowDlgItem(int id, bool shown)
{
    if (QWidget *w = GetDlgItem(id))
        w->setVisible(shown);
}

bool C485PropertyPage::RunHandler(const std::function<void()> &body, bool waitCursor)
{
    // Held in an optional so that the cursor can be dropped early, before a message box opens; on
    // the other ways out its destructor does it.
    std::optional<WaitCursor> cursor;
    if (waitCursor)
        cursor.emplace();
    try {
        body();
        return true;
    } catch (const CException &e) {
        // The silent exception has no message; every other one shows its own report.
        if (!e.ErrorMessage().isEmpty()) {
            cursor.reset();
            e.ReportError();
        }
    } catch (const std::bad_alloc &) {
        cursor.reset();
        AfxMessageBox(QStringLiteral("内存不足。"), MB_ICONERROR);
    }
    return false;
}

CCommandResult C485PropertyPage::Send(const std::function<CCommandResult()> &command)
{
    return CDeviceDesc::RepeatOrThrow(command);
}

void C485PropertyPage::WaitReady(CDeviceDesc *unit)
{
    // A failed wait becomes an exception, so call this inside a RunHandler body.
    ThrowIfFailed(unit->WaitReady(100));
}

bool C485PropertyPage::ReadInt(int id, int &value)
{
    // A separate exchange in saving mode touches only this one edit; the page's other fields keep
    // their values.
    CDataExchange dx(this, true);
    DDX_Text(dx, id, value);
    return !dx.m_bFailed;
}

QLineEdit *C485PropertyPage::MakeEdit(int id, QWidget *parent, bool readOnly)
{
    auto *edit = new QLineEdit(parent ? parent : this);
    edit->setObjectName(ControlName(id));
    edit->setReadOnly(readOnly);
    edit->setMinimumWidth(64);
    return edit;
}

QLabel *C485PropertyPage::MakeLabel(const QString &text, int id, QWidget *parent)
{
    auto *label = new QLabel(text, parent ? parent : this);
    // Id 0 marks a fixed caption: it stays unnamed and cannot be reached through GetDlgItem.
    if (id)
        label->setObjectName(ControlName(id));
    return label;
}

QPushButton *C485PropertyPage::MakeButton(int id, const QString &text,
                                          const std::function<void()> &onClick, QWidget *parent)
{
    QPushButton *button = MakeControlButton(parent ? parent : this, text, id);
    // The handler is captured by value because the reference passed in may be gone when the click
    // comes; the wrapper also drops the checked flag of the clicked signal.
    connect(button, &QPushButton::clicked, this, [onClick] { onClick(); });
    return button;
}

QCheckBox *C485PropertyPage::MakeCheck(int id, const QString &text, QWidget *parent)
{
    auto *box = new QCheckBox(text, parent ? parent : this);
    box->setObjectName(ControlName(id));
    return box;
}

QPushButton *C485PropertyPage::MakeToggle(int id, const QString &text,
                                          const std::function<void()> &onClick)
{
    // Qt emits clicked after a checkable button has changed state, so the handler already sees the
    // new one.
    QPushButton *button = MakeButton(id, text, onClick);
    button->setCheckable(true);
    return button;
}

QWidget *C485PropertyPage::MakeIdentity()
{
    auto *box = new QWidget(this);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(MakeLabel(QStringLiteral("版本:"), 0, box));
    row->addWidget(MakeEdit(1001, box, true));
    row->addWidget(MakeLabel(QStringLiteral("SN:"), 0, box));
    row->addWidget(MakeEdit(1002, box, true));
    return box;
}

void C485PropertyPage::ShowIdentity(CDeviceDesc *unit)
{
    if (!unit)
        return;
    SetDlgItemText(1001, QString::fromLatin1(unit->GetVersion()));
    // Without a parameter block the serial number edit keeps its present text.
    if (CParamBlock *block = unit->Params())
        SetDlgItemText(1002, block->serialNumber());
}

QGroupBox *C485PropertyPage::MakeSpeedGroup(const QString &title, std::initializer_list<SpeedRow> rows)
{
    auto *group = new QGroupBox(title, this);
    auto *grid = new QGridLayout(group);
    grid->addWidget(MakeLabel(QStringLiteral("最小(Hz)"), 0, group), 0, 1);
    grid->addWidget(MakeLabel(QStringLiteral("最大(Hz)"), 0, group), 0, 2);
    grid->addWidget(MakeLabel(QStringLiteral("步长(x0.1Hz)"), 0, group), 0, 3);
    // Row 0 holds the headings.
    int r = 1;
    for (const SpeedRow &row : rows) {
        // A non-zero checkId puts a check box in place of the label, and labelId is then not used.
        if (row.checkId)
            grid->addWidget(MakeCheck(row.checkId, row.label, group), r, 0);
        else
            grid->addWidget(MakeLabel(row.label, row.labelId, group), r, 0);
        grid->addWidget(MakeEdit(row.minId, group), r, 1);
        grid->addWidget(MakeEdit(row.maxId, group), r, 2);
        grid->addWidget(MakeEdit(row.stepId, group), r, 3);
        ++r;
    }
    return group;
}
