/*
 * Lets the operator pick a kind of statistics and an interval, then computes the result over the
 * database. OK runs Evaluate, which branches to RunNormalValues, showing its figures in a further
 * dialog, or to RunPage, which saves a page and opens it. Both read the interval afresh from the
 * controls. Evaluate holds the wait cursor around either branch, and m_lastPage carries the saved
 * page's path back to its caller.
 */
#include "screens/CStaDlg.h"

#include "model/AppSettings.h"
#include "model/CHemraRecordset.h"
#include "platform/CPrompter.h"
#include "platform/CSettingsStore.h"
#include "platform/DaoException.h"
#include "screens/CStaNormalDlg.h"
#include "screens/IScreenHost.h"
#include "screens/NamedControl.h"
#include "widgets/DialogButtons.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>
#include <QVBoxLayout>

CStaDlg::CStaDlg(QWidget *parent, Database *db)
    : QDialog(parent), m_db(db ? db : CHemraRecordset::MainDatabase())
{
    setWindowTitle(QStringLiteral("统计"));
    auto *kind = new QGroupBox(QStringLiteral("统计类型"), this);
    auto *kindLayout = new QHBoxLayout(kind);
    auto *kinds = new QButtonGroup(this);
    for (auto [id, text] : {std::pair{IDC_NORMAL, "正常值"}, {IDC_COUNT, "标本量"}, {IDC_DISEASE, "病种"}}) {
        auto *radio = Named(new QRadioButton(QString::fromUtf8(text), kind), id);
        kinds->addButton(radio);
        kindLayout->addWidget(radio);
        connect(radio, &QRadioButton::clicked, this, &CStaDlg::UpdateGroupVisibility);
    }
    auto *range = new QGroupBox(QStringLiteral("统计区间"), this);
    auto *rangeLayout = new QGridLayout(range);
    auto *ranges = new QButtonGroup(this);
    auto *from = Named(new QRadioButton(QStringLiteral("从"), range), IDC_INTERVAL);
    auto *all = Named(new QRadioButton(QStringLiteral("全部记录"), range), IDC_ALL);
    ranges->addButton(from);
    ranges->addButton(all);
    const QDate today = QDate::currentDate();
    auto *fromDate = Named(new QDateEdit(today, range), IDC_FROM);
    auto *toDate = Named(new QDateEdit(today, range), IDC_TO);
    fromDate->setCalendarPopup(true);
    toDate->setCalendarPopup(true);
    rangeLayout->addWidget(from, 0, 0);
    rangeLayout->addWidget(fromDate, 0, 1);
    rangeLayout->addWidget(new QLabel(QStringLiteral("到"), range), 0, 2);
    rangeLayout->addWidget(toDate, 0, 3);
    rangeLayout->addWidget(all, 1, 0, 1, 2);

    auto *groupLabel = Named(new QLabel(QStringLiteral("统计名称"), this), IDC_GROUP_LABEL);
    auto *group = Named(new QComboBox(this), IDC_GROUP);
    group->addItems(GroupingFields());
    // The combo box reopens on the field last counted by, which RunPage stores as an index. A
    // stored index outside the list, such as -1 or the item count itself, falls back to "科别".
    // Because a position is stored, reordering GroupingFields changes which field is restored.
    const int index = CSettingsStore(CSettingsStore::kWorkstation)
                          .GetProfileInt(AppSettings::kSettings, kGroupIndex, kGroupIndexDefault);
    group->setCurrentIndex(index >= 0 && index < group->count() ? index : int(GroupingFields().indexOf(QStringLiteral("科别"))));
    auto *groupLine = new QHBoxLayout;
    groupLine->addWidget(groupLabel);
    groupLine->addWidget(group, 1);

    QDialogButtonBox *buttons = MakeOkCancelButtons(this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("统计"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(kind);
    layout->addWidget(range);
    layout->addLayout(groupLine);
    layout->addWidget(buttons);
    Control<QRadioButton>(IDC_COUNT)->setChecked(true);
    from->setChecked(true);
    // Checking a button from code emits no clicked signal, so the grouping line is brought in step
    // here.
    UpdateGroupVisibility();
}

void CStaDlg::UpdateGroupVisibility()
{
    // The grouping field matters only for the sample count.
    const bool count = Control<QRadioButton>(IDC_COUNT)->isChecked();
    Control(IDC_GROUP_LABEL)->setVisible(count);
    Control(IDC_GROUP)->setVisible(count);
}

// The dates are filled in even when all records are chosen; the all flag tells the two cases
// apart.
StaInterval CStaDlg::Interval() const
{
    StaInterval interval;
    interval.all = Control<QRadioButton>(IDC_ALL)->isChecked();
    interval.from = Control<QDateEdit>(IDC_FROM)->date();
    interval.to = Control<QDateEdit>(IDC_TO)->date();
    return interval;
}

// Returns the path of the saved page. It is empty without a database, after a failure and for
// normal values, which produce no page; clearing the member first keeps an earlier run's path from
// being returned.
QString CStaDlg::Evaluate()
{
    m_lastPage.clear();
    if (!m_db)
        return {};
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (Control<QRadioButton>(IDC_NORMAL)->isChecked())
        RunNormalValues();
    else
        RunPage(Control<QRadioButton>(IDC_DISEASE)->isChecked());
    QApplication::restoreOverrideCursor();
    return m_lastPage;
}

// The dialog closes whatever Evaluate returned; a failure has been reported by message before
// that.
void CStaDlg::accept()
{
    Evaluate();
    QDialog::accept();
}

void CStaDlg::RunNormalValues()
{
    // A refusal by the computation and a database error end up in the same message text; an empty
    // one means the statistics can be shown.
    NormalStatistics stats;
    QString message;
    try {
        message = ComputeNormalValues(*m_db, Interval(), stats);
    } catch (const DaoException &e) {
        message = e.operatorText();
    }
    if (!message.isEmpty()) {
        AfxMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    CStaNormalDlg result(*m_db, stats, this);
    // Qt stacks override cursors. Evaluate's wait cursor is taken off so the result dialog has a
    // normal pointer, then put back so that Evaluate's own restore finds its match. This method
    // therefore relies on being called with the wait cursor set.
    QApplication::restoreOverrideCursor();
    ScreenHost::RunModal(result);
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void CStaDlg::RunPage(bool disease)
{
    CSettingsStore store(CSettingsStore::kWorkstation);
    const QString company = store.GetProfileString(AppSettings::kSettings, AppSettings::kCompany);
    const QString now = QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
    QByteArray page;
    try {
        if (disease) {
            page = DiseasePage(*m_db, Interval(), company, now);
        } else {
            auto *group = Control<QComboBox>(IDC_GROUP);
            // Stored before the count runs, so the chosen field is remembered even if the database
            // then fails. A disease page leaves the stored index alone.
            store.WriteProfileInt(AppSettings::kSettings, kGroupIndex, group->currentIndex());
            page = SampleCountPage(*m_db, Interval(), group->currentText(), company, now);
        }
    } catch (const DaoException &e) {
        AfxMessageBox(e.operatorText(), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    QString error;
    const QString path = SaveReportPage(disease ? kDiseasePage : kSamplePage, page, &error);
    // An empty path signals that saving failed, with the reason in error.
    if (path.isEmpty()) {
        AfxMessageBox(error, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // Set only after the page is saved, so a path returned by Evaluate stands for a written file,
    // whether or not it could be opened for viewing.
    m_lastPage = path;
    CPrompter::instance().openUrl(QUrl::fromLocalFile(path));
}
