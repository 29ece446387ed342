/*
 * Runs one manual viscosity measurement from a dialog, shows the fit and files it under a typed
 * sample number. OnStart measures through Measure, turns the first run's raw points into the fit
 * m_pResult and, for the cone-plate cell, runs a second time. Points arriving on the test worker
 * are queued by AddPoint to ShowPoint, which places them on that fit. m_nResult tells what is
 * held: -1 nothing, 0 whole blood, above 0 plasma. PaintChart and OnSave choose by it, so a save
 * needs a finished OnStart first.
 */
#include "pages/CManuTestDlg.h"

#include "analyser/CCmd.h"
#include "analyser/CHole.h"
#include "calibration/CCaliTesmar.h"
#include "document/CHemraDoc.h"
#include "document/IDocumentView.h"
#include "model/CHemraRecordset.h"
#include "model/CShearRateSet.h"
#include "model/ModelTable.h"
#include "pages/CursorChart.h"
#include "pages/MeasureRun.h"
#include "pages/WaitCursor.h"
#include "platform/CPrompter.h"
#include "platform/DaoException.h"
#include "widgets/CWaitDlg.h"
#include "platform/QueuedCall.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Limit of the live points in 1/s: 210 itself is still shown, 210.5 is dropped by ShowPoint.
constexpr float kMaxLiveShearRate = 210.0f;
// Menu data that OnClean turns into a test code: this one into 0, the next one into 0x10001.
constexpr int kCleanConePlate = 32876;
constexpr int kCleanCapillary = 32911;

QPushButton *MakeButton(const QString &text, int id, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setProperty("controlId", id);
    // With auto-default left on, Enter typed in the serial number edit would press one of the
    // dialog's buttons and could start a run.
    button->setAutoDefault(false);
    return button;
}

} // namespace

CManuTestDlg::CManuTestDlg(CHemraDoc *doc, CCmd *cmd, CCaliTesmar *cali, RecordOpener opener, QWidget *parent,
                           Database *db)
    : QDialog(parent), m_pCmd(cmd), m_pCali(cali), m_doc(doc), m_opener(std::move(opener))
{
    setWindowTitle(QStringLiteral("手动测试"));
    const CModelInfo *model = GetCurrentModel();

    m_chartArea = new CursorChart(m_chart, [this](QPainter &painter) { PaintChart(painter); }, this);
    m_chartArea->setMinimumSize(480, 320);
    // The readout label is shared: a cursor move writes the fit at the cursor, ShowPoint the
    // latest live point.
    connect(m_chartArea, &CursorChart::CursorMoved, this, [this](float rate) {
        m_fCursor = rate;
        UpdateReadout();
    });
    m_readout = new QLabel(this);
    m_list = new QTreeWidget(this);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setHeaderLabels({QStringLiteral("切变率(1/s)"), QStringLiteral("粘度(mPa.s)")});
    m_list->header()->setSectionResizeMode(QHeaderView::Stretch);
    m_blood = new QRadioButton(QStringLiteral("&1.全血"), this);
    m_plasma = new QRadioButton(QStringLiteral("&2.血浆"), this);
    m_blood->setChecked(true);
    m_capillary = new QCheckBox(QStringLiteral("使用毛细管测血浆"), this);
    m_capillary->setVisible(model->bCapillary);
    // Without a cone-plate cell capillary plasma is the one choice left, so it is checked and
    // locked. Disabled buttons can still be checked from code, and checking plasma releases blood
    // because radio buttons of one parent exclude each other.
    if (!model->bConePlate) {
        m_blood->setEnabled(false);
        m_plasma->setEnabled(false);
        m_plasma->setChecked(true);
        m_capillary->setChecked(true);
        m_capillary->setEnabled(false);
    }
    m_start = MakeButton(QStringLiteral("开始(&T)"), IDC_START, this);
    m_serial = new QLineEdit(this);
    m_save = MakeButton(QStringLiteral("保存(&S)"), IDC_SAVE, this);
    m_save->setEnabled(false);
    m_clean = MakeButton(QStringLiteral("清洗(&B)"), IDC_CLEAN, this);
    auto *close = MakeButton(QStringLiteral("关闭(&C)"), IDC_CLOSE, this);

    auto *side = new QVBoxLayout;
    side->addWidget(m_list, 1);
    side->addWidget(m_blood);
    side->addWidget(m_plasma);
    side->addWidget(m_capillary);
    side->addWidget(m_start);
    auto *serialRow = new QHBoxLayout;
    serialRow->addWidget(new QLabel(QStringLiteral("序号"), this));
    serialRow->addWidget(m_serial);
    side->addLayout(serialRow);
    side->addWidget(m_save);
    side->addWidget(m_clean);
    side->addWidget(close);
    auto *left = new QVBoxLayout;
    left->addWidget(m_chartArea, 1);
    left->addWidget(m_readout);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left, 3);
    layout->addLayout(side, 1);

    connect(m_start, &QPushButton::clicked, this, &CManuTestDlg::OnStart);
    connect(m_save, &QPushButton::clicked, this, &CManuTestDlg::OnSave);
    connect(m_clean, &QPushButton::clicked, this, &CManuTestDlg::OnClean);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    m_chart.m_rcLogical.top = 35.0f;
    m_chart.m_rcLogical.bottom = 0.0f;
    // The ascending order becomes the row order of the whole blood list. A database error is
    // reported but the dialog still opens, with the rates read up to then.
    try {
        CShearRateSet rates(db);
        rates.SetSort(QStringLiteral("ShearRate ASC"));
        rates.Open();
        for (; !rates.IsEOF(); rates.MoveNext())
            m_shearRates.push_back(rates.m_ShearRate);
    } catch (const DaoException &e) {
        AfxMessageBox(e.message(), MB_ICONSTOP);
    }
    UpdateReadout();
}

CManuTestDlg::~CManuTestDlg() = default;

QPushButton *CManuTestDlg::Button(int id) const
{
    switch (id) {
    case IDC_START:
        return m_start;
    case IDC_SAVE:
        return m_save;
    case IDC_CLEAN:
        return m_clean;
    default:
        return nullptr;
    }
}

// The value doubles as the low part of the test code built in OnStart.
int CManuTestDlg::Kind() const
{
    return m_plasma->isChecked() ? 1 : 0;
}

// A tick left in the check box has no effect while whole blood is selected.
bool CManuTestDlg::CapillaryPlasma() const
{
    return GetCurrentModel()->bCapillary && Kind() == 1 && m_capillary->isChecked();
}

void CManuTestDlg::AddPoint(float x, float y)
{
    // This runs on the test worker, so it touches no widget; both values are captured by copy
    // because the call outlives this one.
    QueueCall(this, [this, x, y] { ShowPoint(x, y); });
}

// y is the shear rate. The viscosity is the fit's value at y, not a measured one, so live points
// lie on the first run's curve. A point handled while m_pResult is null, as during the first run,
// is dropped.
void CManuTestDlg::ShowPoint(float, float y)
{
    if (!m_pResult || y > kMaxLiveShearRate)
        return;
    const float visc = m_pResult->Evaluate(y);
    m_live.push_back(CPointF{y, visc});
    m_readout->setText(QString::asprintf("切变率:%6.2f    粘度:%6.2f", double(y), double(visc)));
    m_chartArea->AddPixel(y, visc);
}

void CManuTestDlg::UpdateReadout()
{
    if (!m_pResult) {
        m_readout->clear();
        return;
    }
    m_readout->setText(QString::asprintf("切变率:%8.2f     定标值:%8.2f", double(m_fCursor),
                                         double(m_pResult->Evaluate(m_fCursor))));
}

// m_wait must point to a created wait dialog, which OnStart sees to. The code is noted before the
// run, so m_runCodes lists failed runs too: a full cone-plate plasma measurement adds 1 and 1, a
// capillary one adds 0x10001.
bool CManuTestDlg::Measure(quint32 code, const QString &status)
{
    m_wait->SetStatus(status);
    m_runCodes.push_back(code);
    MeasureRun run(m_pCmd, &m_raw, code, this);
    return run.RunBehind(*m_wait, 3000);
}

void CManuTestDlg::OnStart()
{
    if (!m_pCmd) {
        AfxMessageBox(QStringLiteral("未联机!"), MB_ICONSTOP);
        return;
    }
    const int kind = Kind();
    const bool capillary = CapillaryPlasma();
    // Whole blood gives 0, cone-plate plasma 1, capillary plasma 1 + 0x10000 = 0x10001.
    const quint32 code = quint32(kind) + (capillary ? kCapillaryFlag : 0);

    // The previous result is dropped before anything is measured. Until this start succeeds
    // m_nResult stays -1 and saving stays disabled, so a failed run cannot be stored.
    m_nResult = -1;
    m_list->clear();
    m_pResult.reset();
    m_raw.RemoveAll();
    m_live.clear();
    m_save->setEnabled(false);
    m_chartArea->Invalidate();

    CWaitDlg wait;
    m_wait = &wait;
    wait.Create(this);
    // Each way out below must call this, since m_wait points to a local that dies with OnStart.
    const auto finish = [&] {
        // The run's points still on their way are shown before the result replaces them.
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
        wait.DestroyWindow();
        m_wait = nullptr;
        m_chartArea->Invalidate();
    };

    if (!Measure(code, capillary ? QStringLiteral("正在测试...") : QStringLiteral("正在预温..."))) {
        m_raw.RemoveAll();
        finish();
        return;
    }
    // The first run gives the coefficients and is what OnSave stores, so it is copied before m_raw
    // is emptied for the second run.
    m_rawStored = m_raw;
    m_pResult = std::make_unique<CViscDataTesmar>(0.0f, 0.0f);
    if (m_pCali) {
        float out[2] = {0.0f, 0.0f};
        m_pCali->Analyse(m_raw.GetData(), m_raw.GetSize(), out, kind == 1, 0);
        m_pResult->SetCoefficients({out[0], out[1]});
    }
    // The second run feeds the live display and is not analysed; m_pResult stays the first run's
    // fit. If it fails, the whole result is still thrown away.
    if (!capillary) {
        m_raw.RemoveAll();
        if (!Measure(code, QStringLiteral("正在测试..."))) {
            m_raw.RemoveAll();
            m_pResult.reset();
            finish();
            return;
        }
    }
    finish();

    // Set after the runs because PaintChart draws the result from 0 upwards; during the second run
    // it is still -1 and the live points appear alone. Capillary plasma gives 1 + 65536 = 65537.
    m_nResult = kind + ((kind == 1 && m_capillary->isChecked()) ? qint32(kCapillaryFlag) : 0);
    // Whole blood gets a row for each stored shear rate; plasma gets one figure, taken at 100 just
    // as OnSave stores it.
    if (kind == 0) {
        for (float rate : m_shearRates)
            new QTreeWidgetItem(m_list, {QString::asprintf("%g", double(rate)),
                                         QString::asprintf("%.2f", double(m_pResult->Evaluate(rate)))});
    } else {
        new QTreeWidgetItem(m_list, {QString(), QString::asprintf("%.2f", double(m_pResult->Evaluate(100.0f)))});
    }
    UpdateReadout();
    m_chartArea->Invalidate();
    m_save->setEnabled(true);
}

void CManuTestDlg::OnSave()
{
    if (!m_pResult)
        return;
    bool ok = false;
    const int serial = m_serial->text().trimmed().toInt(&ok);
    // Empty text, text that is no integer, zero and negative numbers are refused before the opener
    // is called, since it makes a missing record.
    if (!ok || serial <= 0) {
        AfxMessageBox(QStringLiteral("请输入一个序号."));
        return;
    }
    std::unique_ptr<CHemraRecordset> record;
    try {
        record = m_opener(serial);
    } catch (const DaoException &e) {
        AfxMessageBox(e.message(), MB_ICONSTOP);
        return;
    }
    if (!record)
        return;
    const std::vector<CPointF> stored(m_rawStored.GetData(), m_rawStored.GetData() + m_rawStored.GetSize());
    try {
        record->Edit();
        // Both plasma results, 1 and 65537, take this branch and store a single viscosity; whole
        // blood stores its coefficients instead.
        if (m_nResult != 0) {
            record->SetFieldValue(QStringLiteral("血浆粘度"), DaoValue(m_pResult->Evaluate(100.0f)));
            record->SetFieldPoints(QStringLiteral("PlasmRaw"), stored);
            record->Update();
        } else {
            const std::vector<float> c = m_pResult->GetCoefficients();
            QByteArray bytes;
            // A missing coefficient is written as 0, so the field holds two floats whatever the
            // size of the vector.
            CHemraRecordset::AppendFloat(bytes, c.size() > 0 ? c[0] : 0.0f);
            CHemraRecordset::AppendFloat(bytes, c.size() > 1 ? c[1] : 0.0f);
            record->SetFieldValue(QStringLiteral("全血粘度数据"), DaoValue(bytes));
            record->SetFieldPoints(QStringLiteral("ViscRaw"), stored);
            record->Update();
            if (m_doc)
                m_doc->StoreViscRows(*record);
        }
    } catch (const DaoException &e) {
        // An edit that was begun but not completed is dropped, so the record is not still in edit
        // mode when ComputeDerivedIndices is called below.
        if (record->GetEditMode() != Recordset::dbEditNone)
            record->CancelUpdate();
        AfxMessageBox(e.message(), MB_ICONSTOP);
    }
    try {
        record->ComputeDerivedIndices();
    } catch (const DaoException &e) {
        if (record->GetEditMode() != Recordset::dbEditNone)
            record->CancelUpdate();
        AfxMessageBox(e.message(), MB_ICONSTOP);
    }
    if (m_doc)
        m_doc->UpdateAllViews(nullptr, CHemraDoc::HINT_RESULT_STORED, IDocumentView::IndexPayload(serial));
}

void CManuTestDlg::OnClean()
{
    if (!m_pCmd || !m_doc)
        return;
    quint32 code = quint32(m_nResult);
    if (GetCurrentModel()->bCapillary) {
        QMenu menu(QStringLiteral("清洗"), this);
        menu.addAction(QStringLiteral("锥板"))->setData(kCleanConePlate);
        menu.addAction(QStringLiteral("毛细管"))->setData(kCleanCapillary);
        QAction *chosen = menu.exec(m_clean->mapToGlobal(QPoint(0, m_clean->height())));
        if (!chosen)
            return;
        code = chosen->data().toInt() == kCleanCapillary ? 0x10001u : 0u;
    }
    CHole *hole = m_doc->GetHole(0);
    if (!hole)
        return;
    WaitCursor cursor;
    // Hole 0 carries the chosen code just for the cleaning call and then gets its own back;
    // otherwise it would keep the cleaning's code as its sample code.
    const SampleCode previous = hole->nCode;
    hole->nCode = code;
    m_pCmd->CleanPosition(hole, false);
    hole->nCode = previous;
}

void CManuTestDlg::PaintChart(QPainter &painter)
{
    // Plasma is drawn as a straight line between the fit at 50 and the fit at 200. With m_nResult
    // at -1 neither shape is drawn.
    if (m_pResult && m_nResult == 0)
        m_chart.DrawModelCurve(&painter, m_pResult.get(), Qt::green, 1);
    else if (m_pResult && m_nResult > 0) {
        painter.setPen(Qt::yellow);
        painter.drawLine(QPointF(m_chart.DevX(50), m_chart.DevY(m_pResult->Evaluate(50))),
                         QPointF(m_chart.DevX(200), m_chart.DevY(m_pResult->Evaluate(200))));
    }
    painter.setPen(Qt::white);
    for (const CPointF &p : m_live)
        painter.drawPoint(QPointF(m_chart.DevX(p.x), m_chart.DevY(p.y)));
}
