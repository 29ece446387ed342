/*
 * Turns the search form's choices into the document's query. The constructor builds the controls
 * and names each by its id, so that the other methods find them again through Control.
 * UpdateEnabled derives the enabled states from the boxes and radio buttons after a click. A
 * search runs from BuildQueryWhere through ReadCriteria, which fills a QueryCriteria, to the free
 * function of the same name, which makes the condition and its values for CHemraDoc::OpenQuery.
 */
#include "screens/CQueryView.h"

#include "document/CHemraDoc.h"
#include "platform/CPrompter.h"
#include "platform/DaoException.h"
#include "screens/CQueryAdvanceView.h"
#include "screens/NamedControl.h"

#include <QCheckBox>
#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// These numbers become object names, and Control looks through all descendants of the form, so an
// id must stay unique here and against the IDC_ constants in the header.
enum Id {
    kDateBox = 1023, kMonths = 1051, kDays = 1052, kBetween = 1053, kToday = 1054,
    kMonthsEdit = 1026, kDaysEdit = 1027, kFrom = 1024, kTo = 1025,
    kSerialBox = 1034, kSerial = 1008, kCaseBox = 1050, kCase = 1009, kNameBox = 1033, kName = 1007,
    kSexBox = 1035, kSex = 1036,
    kAgeBox = 1037, kAgeLess = 1038, kAgeLessEdit = 1039, kAgeGreater = 1040, kAgeGreaterEdit = 1041,
    kAgeBetween = 1042, kAgeFrom = 1043, kAgeTo = 1044,
};

// A number box: digits only, stepped by its spin arrows from 1 to 32767.
QSpinBox *NumberBox(QWidget *parent, int id, int value)
{
    auto *box = Named(new QSpinBox(parent), id);
    box->setRange(1, 32767);
    box->setValue(value);
    box->setMaximumWidth(70);
    return box;
}

} // namespace

CQueryView::CQueryView(QWidget *parent, CHemraDoc *doc)
    : QWidget(parent), m_doc(doc ? doc : CHemraDoc::instance())
{
    setAutoFillBackground(true);
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    int row = 0;
    // The helpers below only create widgets as children of the form; the caller still has to place
    // them in the layout.
    auto box = [this](int id, const char *text) { return Named(new QCheckBox(QString::fromUtf8(text), this), id); };
    auto radio = [this](int id, const char *text) { return Named(new QRadioButton(QString::fromUtf8(text), this), id); };
    // The closing stretch keeps a line's widgets packed to the left. The layout is made without a
    // parent, so it must go to addLayout, which takes ownership.
    auto line = [](std::initializer_list<QWidget *> widgets) {
        auto *h = new QHBoxLayout;
        for (QWidget *w : widgets)
            h->addWidget(w);
        h->addStretch(1);
        return h;
    };
    auto label = [this](const char *text) { return new QLabel(QString::fromUtf8(text), this); };

    layout->addWidget(box(kDateBox, "日期"), row++, 0, 1, 2);
    // All radio buttons here share the form as parent, and Qt would otherwise treat them as one
    // exclusive set. Separate groups let a date choice and an age choice stand together.
    auto *dateGroup = new QButtonGroup(this);
    const QDate today = QDate::currentDate();
    // The range starts 30 days back: opened on 31 March, it runs from 1 March to 31 March.
    auto *from = Named(new QDateEdit(today.addDays(-30), this), kFrom);
    auto *to = Named(new QDateEdit(today, this), kTo);
    from->setCalendarPopup(true);
    to->setCalendarPopup(true);
    // The order matters, since the lines below and the initial choice address these by index: 0
    // months, 1 days, 2 between, 3 today.
    QRadioButton *radios[] = {radio(kMonths, "前"), radio(kDays, "前"), radio(kBetween, "介于"), radio(kToday, "今天")};
    for (QRadioButton *r : radios)
        dateGroup->addButton(r);
    layout->addLayout(line({radios[0], NumberBox(this, kMonthsEdit, 1), label("个月")}), row++, 1);
    layout->addLayout(line({radios[1], NumberBox(this, kDaysEdit, 1), label("天")}), row++, 1);
    layout->addLayout(line({radios[2], from, label("和"), to}), row++, 1);
    layout->addLayout(line({radios[3]}), row++, 1);

    layout->addWidget(box(kSerialBox, "序号"), row, 0);
    auto *serial = Named(new QLineEdit(this), kSerial);
    // Digits only, but the value stays text: an empty box passes the validator and leading zeros
    // are kept.
    serial->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), serial));
    layout->addWidget(serial, row++, 1);
    layout->addWidget(box(kCaseBox, "病历号"), row, 0);
    layout->addWidget(Named(new QLineEdit(this), kCase), row++, 1);
    layout->addWidget(box(kNameBox, "姓名"), row, 0);
    layout->addWidget(Named(new QLineEdit(this), kName), row++, 1);
    layout->addWidget(box(kSexBox, "性别"), row, 0);
    auto *sex = Named(new QComboBox(this), kSex);
    // The position is what ReadCriteria hands on as the sex, 0 for "女" and 1 for "男", so
    // reordering the items changes the meaning of a search.
    sex->addItems({QStringLiteral("女"), QStringLiteral("男")});
    sex->setCurrentIndex(1);
    layout->addLayout(line({sex}), row++, 1);

    layout->addWidget(box(kAgeBox, "年龄"), row++, 0, 1, 2);
    auto *ageGroup = new QButtonGroup(this);
    QRadioButton *ages[] = {radio(kAgeLess, "小于"), radio(kAgeGreater, "大于"), radio(kAgeBetween, "介于")};
    for (QRadioButton *r : ages)
        ageGroup->addButton(r);
    layout->addLayout(line({ages[0], NumberBox(this, kAgeLessEdit, 30)}), row++, 1);
    layout->addLayout(line({ages[1], NumberBox(this, kAgeGreaterEdit, 30)}), row++, 1);
    layout->addLayout(line({ages[2], NumberBox(this, kAgeFrom, 20), label("和"), NumberBox(this, kAgeTo, 50)}), row++, 1);

    auto *query = Named(new QPushButton(QStringLiteral("立即查询"), this), IDC_QUERY);
    auto *advanced = Named(new QPushButton(QStringLiteral("高级>>"), this), IDC_ADVANCED);
    layout->addLayout(line({query, advanced}), row++, 0, 1, 2);
    m_grid = new CQueryAdvanceView(this);
    m_grid->setObjectName(QString::number(IDC_ADVANCE_GRID));
    m_grid->hide();
    layout->addWidget(m_grid, row, 0, 1, 2);
    // row is not advanced after the grid, so the stretch falls on the grid's own row and gives it
    // the form's spare height.
    layout->setRowStretch(row, 1);
    layout->setColumnStretch(1, 1);

    Control<QCheckBox>(kDateBox)->setChecked(true);
    radios[3]->setChecked(true);
    ages[2]->setChecked(true);
    // Check boxes and radio buttons alone affect the enabled states; push buttons are left out and
    // get their own slots below.
    for (auto *button : findChildren<QAbstractButton *>()) {
        if (qobject_cast<QCheckBox *>(button) || qobject_cast<QRadioButton *>(button))
            connect(button, &QAbstractButton::clicked, this, &CQueryView::UpdateEnabled);
    }
    connect(query, &QPushButton::clicked, this, &CQueryView::BuildQueryWhere);
    connect(advanced, &QPushButton::clicked, this, &CQueryView::ToggleAdvanced);
    // setChecked emits no clicked signal, so the initial choices reach the enabled states only
    // through this call.
    UpdateEnabled();
}

void CQueryView::OnInitialUpdate()
{
    UpdateEnabled();
}

void CQueryView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The grid's two columns share the form's width.
    m_grid->SetColWidth(0, width() / 2);
    m_grid->SetColWidth(1, width() / 2);
}

// A field is enabled only if its box is ticked and, for dates and ages, its radio button is chosen
// too. At the start the age box is clear with "介于" preselected, so the whole age block is
// disabled; ticking the box enables the three radio buttons and just the 20 and 50 fields.
void CQueryView::UpdateEnabled()
{
    auto on = [this](int id) {
        auto *button = Control<QAbstractButton>(id);
        return button && button->isChecked();
    };
    auto enable = [this](std::initializer_list<int> ids, bool state) {
        for (int id : ids) {
            if (QWidget *w = Control(id))
                w->setEnabled(state);
        }
    };
    const bool date = on(kDateBox);
    enable({kMonths, kDays, kBetween, kToday}, date);
    enable({kMonthsEdit}, date && on(kMonths));
    enable({kDaysEdit}, date && on(kDays));
    enable({kFrom, kTo}, date && on(kBetween));
    const bool age = on(kAgeBox);
    enable({kAgeLess, kAgeGreater, kAgeBetween}, age);
    enable({kAgeLessEdit}, age && on(kAgeLess));
    enable({kAgeGreaterEdit}, age && on(kAgeGreater));
    enable({kAgeFrom, kAgeTo}, age && on(kAgeBetween));
    enable({kSerial}, on(kSerialBox));
    enable({kCase}, on(kCaseBox));
    enable({kName}, on(kNameBox));
    enable({kSex}, on(kSexBox));
}

void CQueryView::ToggleAdvanced()
{
    // isHidden reads the grid's own flag. isVisible would also be false while the form itself is
    // not on screen, and the toggle would then go wrong.
    const bool show = m_grid->isHidden();
    m_grid->setVisible(show);
    Control<QPushButton>(IDC_ADVANCED)->setText(show ? QStringLiteral("高级<<") : QStringLiteral("高级>>"));
}

bool CQueryView::ReadCriteria(QueryCriteria &c)
{
    auto on = [this](int id) { return Control<QAbstractButton>(id)->isChecked(); };
    auto number = [this](int id) { return Control<QSpinBox>(id)->value(); };
    // Disabled number boxes are skipped, so unfinished input under an unused criterion does not
    // block the search. The check precedes every assignment, so a refusal leaves the criteria
    // untouched.
    for (auto *spin : findChildren<QSpinBox *>()) {
        if (spin->isEnabled() && !spin->hasAcceptableInput()) {
            spin->setFocus();
            AfxMessageBox(QStringLiteral("请输入一个整数."), MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
    }
    // Values are copied whether or not their box is ticked; the by... flags carry the ticks. The
    // dates, for example, are filled even when byDate is false.
    c.byDate = on(kDateBox);
    c.dateMode = on(kMonths) ? QueryCriteria::Months
               : on(kDays)   ? QueryCriteria::Days
               : on(kBetween) ? QueryCriteria::Between
                              : QueryCriteria::Today;
    c.months = number(kMonthsEdit);
    c.days = number(kDaysEdit);
    c.from = Control<QDateEdit>(kFrom)->date();
    c.to = Control<QDateEdit>(kTo)->date();
    c.bySerial = on(kSerialBox);
    c.serial = Control<QLineEdit>(kSerial)->text();
    c.byCase = on(kCaseBox);
    c.caseNumber = Control<QLineEdit>(kCase)->text();
    c.byName = on(kNameBox);
    c.name = Control<QLineEdit>(kName)->text();
    c.bySex = on(kSexBox);
    c.sex = Control<QComboBox>(kSex)->currentIndex();
    c.byAge = on(kAgeBox);
    c.ageMode = on(kAgeLess) ? QueryCriteria::Less : on(kAgeGreater) ? QueryCriteria::Greater : QueryCriteria::AgeBetween;
    c.ageLess = number(kAgeLessEdit);
    c.ageGreater = number(kAgeGreaterEdit);
    c.ageFrom = number(kAgeFrom);
    c.ageTo = number(kAgeTo);
    // Rows typed into the grid count only while it is unfolded; folding it drops them from the
    // search but does not erase them.
    c.extra.clear();
    if (!m_grid->isHidden())
        c.extra = m_grid->Rows();
    return true;
}

bool CQueryView::BuildQueryWhere()
{
    QueryCriteria criteria;
    if (!ReadCriteria(criteria) || !m_doc)
        return false;
    QStringList columns;
    // The column names are optional input: without a database, or when reading the fields fails,
    // the list stays empty and the search goes on.
    if (Database *db = CHemraRecordset::MainDatabase()) {
        try {
            for (const DaoFieldInfo &field : db->GetFields(QStringLiteral("TestData")))
                columns << field.name;
        } catch (const DaoException &) {
        }
    }
    // The leading :: is needed because the member of the same name hides the free function. The
    // current date is taken at the click, so a form left open past midnight passes the new day.
    const QueryWhere where = ::BuildQueryWhere(criteria, QDate::currentDate(), columns);
    if (!where.error.isEmpty()) {
        AfxMessageBox(where.error, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    try {
        // The document keeps its previous query when this one cannot be opened.
        m_doc->OpenQuery(where.where, where.values);
    } catch (const DaoException &e) {
        AfxMessageBox(e.operatorText(), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    return true;
}
