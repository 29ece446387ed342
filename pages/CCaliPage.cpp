/*
 * Measures standards into calibration curves, lists the stored ones and draws them. OnAdd asks for
 * the nominal viscosity and runs the measurement behind a wait window; meanwhile AddPoint, on the
 * worker, hands the newest decay point to ShowPoint through a queued call, and the finished raw
 * curve becomes a standard of m_pCali. Row i of the list is standard i, and deleting, editing, the
 * readout and the highlighted curve rest on that. Changes to standards go straight into m_pCali
 * and mark it modified, while the three parameters wait for OnApply.
 */
#include "pages/CCaliPage.h"

#include "analyser/CCmd.h"
#include "calibration/CCaliTesmar.h"
#include "document/CHemraDoc.h"
#include "pages/CursorChart.h"
#include "pages/IPageHost.h"
#include "pages/MeasureRun.h"
#include "pages/WaitCursor.h"
#include "platform/CPrompter.h"
#include "widgets/CInputDlg.h"
#include "widgets/CWaitDlg.h"
#include "platform/QueuedCall.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QThread>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

QPushButton *MakeButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    // Push buttons in a dialog are auto-default in Qt, so without this Enter in an edit could
    // press one of them.
    button->setAutoDefault(false);
    return button;
}

QString G(float v)
{
    return QString::asprintf("%g", double(v));
}

} // namespace

CCaliPage::CCaliPage(CHemraDoc *doc, CCmd *cmd, CCaliTesmar *cali, int level, QWidget *parent)
    : QWidget(parent), m_pCmd(cmd), m_pCali(cali), m_doc(doc), m_level(level)
{
    setWindowTitle(QStringLiteral("锥板标定"));
    // Without a calibration the page still opens, with zeros as parameters and, through FillList,
    // an empty list.
    m_p0 = cali ? cali->GetParam(0) : 0.0f;
    m_p1 = cali ? cali->GetParam(1) : 0.0f;
    m_p2 = cali ? cali->GetParam(2) : 0.0f;

    m_chartArea = new CursorChart(m_chart, [this](QPainter &painter) { PaintChart(painter); }, this);
    m_chartArea->setMinimumSize(420, 300);
    connect(m_chartArea, &CursorChart::CursorMoved, this, [this](float rate) {
        m_fCursor = rate;
        UpdateReadout();
    });
    m_readout = new QLabel(this);
    m_list = new QTreeWidget(this);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setHeaderLabels({QStringLiteral("粘度"), QStringLiteral("参数1"), QStringLiteral("参数2")});
    m_list->header()->setSectionResizeMode(QHeaderView::Stretch);
    m_list->installEventFilter(this);
    m_add = MakeButton(QStringLiteral("增加标样(&A)"), this);
    m_delete = MakeButton(QStringLiteral("删除标样(&D)"), this);
    m_modify = MakeButton(QStringLiteral("修改标样(&M)"), this);
    m_clean = MakeButton(QStringLiteral("清洗液池(&C)"), this);
    // Overwriting what was measured is for the same operators as the parameters.
    const bool privileged = m_level >= kEditLevel;
    m_delete->setEnabled(privileged);
    m_modify->setEnabled(privileged);

    auto *params = new QGridLayout;
    const QString labels[3] = {QStringLiteral("高切"), QStringLiteral("非牛顿校准参数低切"), QStringLiteral("血浆校准参数")};
    const float values[3] = {m_p0, m_p1, m_p2};
    const int order[3] = {1, 0, 2};   // low shear first, as the labels read
    for (int row = 0; row < 3; ++row) {
        const int i = order[row];
        auto *label = new QLabel(labels[i], this);
        // m_edits is indexed by parameter, not by row: row 0 shows m_edits[1], row 1 m_edits[0]
        // and row 2 m_edits[2]. Edit and OnApply count on that index.
        m_edits[i] = new QLineEdit(G(values[i]), this);
        label->setVisible(privileged);
        m_edits[i]->setVisible(privileged);
        params->addWidget(label, row, 0);
        params->addWidget(m_edits[i], row, 1);
    }

    auto *side = new QVBoxLayout;
    side->addWidget(m_list, 1);
    for (QPushButton *b : {m_add, m_delete, m_modify, m_clean})
        side->addWidget(b);
    side->addLayout(params);
    auto *left = new QVBoxLayout;
    left->addWidget(m_chartArea, 1);
    left->addWidget(m_readout);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left, 3);
    layout->addLayout(side, 2);

    connect(m_add, &QPushButton::clicked, this, &CCaliPage::OnAdd);
    connect(m_delete, &QPushButton::clicked, this, &CCaliPage::OnDelete);
    connect(m_modify, &QPushButton::clicked, this, &CCaliPage::OnModify);
    connect(m_clean, &QPushButton::clicked, this, &CCaliPage::OnClean);
    // A double click, like the Delete key in eventFilter, gets past a disabled button, which is
    // why OnModify and OnDelete test the level again.
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &CCaliPage::OnModify);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] {
        UpdateReadout();
        m_chartArea->Invalidate();
    });

    m_chart.m_rcLogical.top = 60.0f;
    m_chart.m_rcLogical.bottom = 0.0f;
    // Comes last because selecting the first row fires the selection handler connected above,
    // which needs the readout and the chart.
    FillList();
}

CCaliPage::~CCaliPage() = default;

QLineEdit *CCaliPage::Edit(int id) const
{
    switch (id) {
    case IDC_P0:
        return m_edits[0];
    case IDC_P1:
        return m_edits[1];
    case IDC_P2:
        return m_edits[2];
    default:
        return nullptr;
    }
}

QPushButton *CCaliPage::Button(int id) const
{
    switch (id) {
    case IDC_ADD:
        return m_add;
    case IDC_DELETE:
        return m_delete;
    case IDC_MODIFY:
        return m_modify;
    case IDC_CLEAN:
        return m_clean;
    default:
        return nullptr;
    }
}

void CCaliPage::FillList()
{
    m_list->clear();
    if (!m_pCali)
        return;
    for (int i = 0; i < m_pCali->GetStandardCount(); ++i) {
        const CViscData &s = m_pCali->GetStandard(i);
        const std::vector<float> &c = s.GetCoefficients();
        // The tree owns the new item. A model with fewer than two coefficients shows 0 in the
        // columns it lacks.
        new QTreeWidgetItem(m_list, {G(s.GetNominal()), G(c.size() > 0 ? c[0] : 0.0f), G(c.size() > 1 ? c[1] : 0.0f)});
    }
    if (m_list->topLevelItemCount() > 0)
        m_list->setCurrentItem(m_list->topLevelItem(0));
    UpdateReadout();
}

int CCaliPage::SelectedStandard() const
{
    QTreeWidgetItem *item = m_list->currentItem();
    // A current item can be unselected, so both are asked. -1 means no usable row; in PaintChart
    // it matches no curve, and all are drawn green.
    return item && item->isSelected() ? m_list->indexOfTopLevelItem(item) : -1;
}

void CCaliPage::SetModified()
{
    // The calibration's own mark: after a cancelled sheet the document asks whether to
    // keep what changed.
    if (m_pCali)
        m_pCali->SetModified(true);
}

bool CCaliPage::OnApply()
{
    // Below the level the edits are hidden, so there is nothing to check and the sheet may close.
    if (m_level < kEditLevel || !m_pCali)
        return true;
    // All three are parsed before the first is stored: a bad third entry leaves the first two
    // parameters unchanged too.
    float parsed[3];
    for (int i = 0; i < 3; ++i) {
        QVariant value;
        const QString error = CInputDlg::ParseValue(m_edits[i]->text(), QMetaType::Float, &value);
        if (!error.isEmpty()) {
            AfxMessageBox(error, MB_ICONEXCLAMATION);
            m_edits[i]->setFocus();
            return false;
        }
        parsed[i] = value.toFloat();
    }
    for (int i = 0; i < 3; ++i) {
        if (m_pCali->GetParam(i) != parsed[i]) {
            m_pCali->SetParam(i, parsed[i]);
            SetModified();
        }
    }
    return true;
}

bool CCaliPage::AskFloat(const QString &prompt, float &value)
{
    QVariant holder = value;
    CInputDlg dialog(&holder, prompt, this);
    // value is assigned only on acceptance; OnModify relies on this to keep a coefficient whose
    // prompt was cancelled.
    if (PageHost::RunModal(dialog) != QDialog::Accepted)
        return false;
    value = holder.toFloat();
    return true;
}

void CCaliPage::AddPoint(float, float)
{
    // The worker owns the raw curve while it runs; only the result goes to the UI thread.
    const CPointArray decay = DecaySoFar(m_raw, m_pCali);
    if (decay.GetSize() == 0)
        return;
    // Copied here and captured by value, because the worker may change m_raw before the queued
    // call runs.
    const CPointF last = decay[decay.GetSize() - 1];
    QueueCall(this, [this, last] { ShowPoint(last.x, last.y); });
}

void CCaliPage::ShowPoint(float shearRate, float decay)
{
    m_paintedOffUi = m_paintedOffUi || QThread::currentThread() != thread();
    // AddPixel shows the point at once; m_live keeps it so that PaintChart can draw it again on a
    // repaint.
    m_live.push_back(CPointF{shearRate, decay});
    m_readout->setText(QString::asprintf("切变率:%6.2f    定标值:%6.2f", double(shearRate), double(decay)));
    m_chartArea->AddPixel(shearRate, decay);
}

void CCaliPage::UpdateReadout()
{
    const int row = SelectedStandard();
    if (row < 0 || !m_pCali) {
        m_readout->clear();
        return;
    }
    m_readout->setText(QString::asprintf("切变率:%8.2f     定标值:%8.2f", double(m_fCursor),
                                         double(m_pCali->GetStandard(row).Evaluate(m_fCursor))));
}

void CCaliPage::OnAdd()
{
    if (!m_pCmd) {
        AfxMessageBox(QStringLiteral("未联机!"), MB_ICONSTOP);
        return;
    }
    float nominal = 0.0f;
    if (!AskFloat(QStringLiteral("请输入标称粘度(0 - 40 mPa.s):"), nominal))
        return;
    // Both limits are accepted: 0 and 40 pass, 40.5 is refused before anything is measured.
    if (nominal < 0.0f || nominal > kMaxNominal) {
        AfxMessageBox(QStringLiteral("标称粘度值应在0 - 40mPa.s范围内!"), MB_ICONSTOP);
        return;
    }
    CWaitDlg wait;
    wait.Create(this);
    wait.SetStatus(QStringLiteral("正在标定..."));
    // The raw curve and the live dots start empty, so that nothing of the previous standard mixes
    // with the new one.
    m_raw.RemoveAll();
    m_live.clear();
    m_chartArea->Invalidate();
    bool ok = false;
    {
        MeasureRun run(m_pCmd, &m_raw, 0, this);
        ok = run.RunBehind(wait, 3000);
    }
    // Points queued by the worker may still be waiting; delivering them now puts them in m_live
    // before the result is handled.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    if (ok) {
        wait.SetPos(100);
        CPointArray decay;
        m_pCali->DecayRate(m_raw, decay);
        QString error;
        // A refused curve leaves the list and the modified mark as they were. The wait window is
        // closed before the message box opens.
        if (!m_pCali->AddCurve(decay, nominal, &error)) {
            wait.DestroyWindow();
            if (!error.isEmpty())
                AfxMessageBox(error, MB_ICONSTOP);
            return;
        }
        SetModified();
        FillList();
        // FillList has just selected the first row, so the new standard is looked up by its
        // nominal and selected instead.
        const int index = m_pCali->FindStandard(nominal);
        if (index >= 0 && index < m_list->topLevelItemCount())
            m_list->setCurrentItem(m_list->topLevelItem(index));
        m_chartArea->Invalidate();
    }
    wait.DestroyWindow();
}

void CCaliPage::OnDelete()
{
    const int row = SelectedStandard();
    if (row < 0 || m_level < kEditLevel || !m_pCali)
        return;
    // Copied by value, since the standard is gone after RemoveStandard. Taking out the same row
    // keeps the list in step: after deleting row 1, the old row 2 is row 1 in both.
    // takeTopLevelItem gives up ownership, hence the delete.
    const float nominal = m_pCali->GetStandard(row).GetNominal();
    m_pCali->RemoveStandard(nominal);
    delete m_list->takeTopLevelItem(row);
    SetModified();
    UpdateReadout();
    m_chartArea->Invalidate();
}

void CCaliPage::OnModify()
{
    const int row = SelectedStandard();
    if (row < 0 || m_level < kEditLevel || !m_pCali)
        return;
    CViscData &standard = m_pCali->GetStandard(row);
    std::vector<float> c = standard.GetCoefficients();
    // Both prompts index c, so it needs at least two entries; a longer model keeps the rest.
    c.resize(std::max<size_t>(c.size(), 2), 0.0f);
    QTreeWidgetItem *item = m_list->topLevelItem(row);
    // Either confirmed prompt marks the calibration changed, so no edit is dropped unasked.
    // A model the calibration reader would refuse is not taken: the calibration saved with
    // it would be lost at the next start.
    const auto take = [&](int column) {
        // The new coefficients have to be set first because IsUsableModel judges a whole standard;
        // on refusal the old ones go back.
        const std::vector<float> old = standard.GetCoefficients();
        standard.SetCoefficients(c);
        if (!CCaliBox::IsUsableModel(standard)) {
            standard.SetCoefficients(old);
            AfxMessageBox(QStringLiteral("参数超出范围: 标准液在切变率 1 到 240 之间算不出有限的值, 参数没有更改."),
                          MB_ICONSTOP);
            return false;
        }
        item->setText(column, G(c[size_t(column - 1)]));
        SetModified();
        m_chartArea->Invalidate();
        return true;
    };
    // Cancelling the first prompt still leads to the second. A refused first value ends the edit,
    // because c still holds it and the second take would set it again.
    if (AskFloat(QStringLiteral("请输入参数1:"), c[0]) && !take(1))
        return;
    if (AskFloat(QStringLiteral("请输入参数2:"), c[1]))
        take(2);
    UpdateReadout();
}

void CCaliPage::OnClean()
{
    if (!m_pCmd)
        return;
    WaitCursor cursor;
    m_pCmd->Clean(-1, false, false);
}

bool CCaliPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        OnDelete();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void CCaliPage::PaintChart(QPainter &painter)
{
    if (m_pCali) {
        const int selected = SelectedStandard();
        for (int i = 0; i < m_pCali->GetStandardCount(); ++i)
            m_chart.DrawModelCurve(&painter, &m_pCali->GetStandard(i), i == selected ? Qt::yellow : Qt::green, 1);
    }
    // The live points are drawn last, so they lie over the model curves.
    painter.setPen(Qt::white);
    for (const CPointF &p : m_live)
        painter.drawPoint(QPointF(m_chart.DevX(p.x), m_chart.DevY(p.y)));
}
