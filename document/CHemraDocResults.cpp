// Checking and storing measured curves, the end of a test and the live points.

#include "document/CHemraDoc.h"

#include "document/DocumentSettings.h"
#include "document/IDocumentHost.h"
#include "document/IDocumentView.h"
#include "model/AppSettings.h"
#include "model/CViscDataTesmar.h"
#include "model/CViscSet.h"
#include "model/ModelTable.h"
#include "model/TestRecords.h"
#include "platform/CPrompter.h"
#include "platform/CSettingsStore.h"
#include "platform/Database.h"
#include "platform/DaoException.h"
#include "platform/Sound.h"
#include "platform/TraceStatus.h"

#include <QDate>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The y of a raw curve's first point that marks a capillary reading (x the reading).
constexpr float kCapillaryMark = 9999.0f;
// The shear rate of "no live point yet".
constexpr float kNoLivePoint = 9999.0f;
// A bad curve is measured again at most this many times.
constexpr int kMaxBadCurveRepeats = 2;
// A curve needs this many points, the first at this shear rate (1/s) or above.
constexpr int kMinCurvePoints = 5;
constexpr float kMinFirstShearRate = 50.0f;
// Stored coefficients are limited to this.
constexpr float kMaxCoefficient = 30.0f;
// Sanity bound of a modelled viscosity (mPa·s).
constexpr float kMaxModelViscosity = 100.0f;
// The analyse option of every document analysis: the shear-range factors apply.
constexpr int kAnalyseOptions = 1;
// Where an analysed model must give a viscosity before it is stored (1/s).
constexpr float kCheckedShearRates[] = {1.0f, 100.0f, 200.0f};

bool IsCapillaryCurve(const CPointArray &raw)
{
    return raw.GetSize() > 0 && raw[0].y == kCapillaryMark;
}

float ClampCoefficient(float c)
{
    if (!std::isfinite(c) || c < 0.0f)
        return 0.0f;
    return std::min(c, kMaxCoefficient);
}

// Whether an analysed model gives a viscosity that can be stored: finite and positive at
// both ends of the range the records show and at the plasma's 100 1/s. A failed fit (a
// damaged calibration, a curve that never decayed) would otherwise be stored as one flat
// made-up value once its coefficients are clamped.
bool GivesUsableViscosity(const float c[2])
{
    if (!std::isfinite(c[0]) || !std::isfinite(c[1]))
        return false;
    const CViscDataTesmar model(c[0], c[1]);
    return std::all_of(std::begin(kCheckedShearRates), std::end(kCheckedShearRates), [&model](float x) {
        const float v = model.Evaluate(x);
        return std::isfinite(v) && v > 0.0f;
    });
}

std::vector<CPointF> PointsOf(const CPointArray &curve)
{
    return std::vector<CPointF>(curve.GetData(), curve.GetData() + curve.GetSize());
}

void Trace(const QString &text)
{
    TraceStatus("%s", text.toUtf8().constData());
}

} // namespace

bool CHemraDoc::IsCurveValid(int position)
{
    CHole *hole = GetHole(position);
    if (!hole)
        return true;
    const CPointArray raw = hole->CopyRaw();
    if (IsCapillaryCurve(raw))
        return true;
    if (!pCalibration)
        return false;
    float c[2] = {0.0f, 0.0f};
    pCalibration->Analyse(raw.GetData(), raw.GetSize(), c, SampleKind(hole->nCode) == 1, kAnalyseOptions);
    if (!std::isfinite(c[0]) || !std::isfinite(c[1]))
        return false;
    const CViscDataTesmar model(c[0], c[1]);
    const float low = model.Evaluate(1.0f);
    const float middle = model.Evaluate(50.0f);
    const float high = model.Evaluate(200.0f);
    for (float v : {low, middle, high}) {
        if (!std::isfinite(v) || v < 0.0f || v > kMaxModelViscosity)
            return false;
    }
    return middle >= std::min(low, high) && middle <= std::max(low, high);
}

bool CHemraDoc::CheckResult(int position)
{
    CHole *hole = GetHole(position);
    if (!hole)
        return false;
    const CPointArray raw = hole->CopyRaw();
    const bool capillary = IsCapillaryCurve(raw);

    if (!capillary) {
        const bool bad = raw.GetSize() < kMinCurvePoints || raw[0].y < kMinFirstShearRate || !IsCurveValid(position);
        // The display-only second run of a live fit is stored whatever it looks like.
        if (bad && !(bShowPoints && hole->bFitted) && hole->nRetry++ < kMaxBadCurveRepeats) {
            // The repeat measures afresh: its points must not join the bad curve's.
            std::lock_guard guard(hole->lock);
            hole->raw.RemoveAll();
            return true;
        }
    }

    if (bShowPoints && !capillary && !hole->bFitted && position == nCurrentHole && pCalibration
        && HintInt(HINT_IS_LIVE_VIEW) != 0) {
        float c[2] = {0.0f, 0.0f};
        pCalibration->Analyse(raw.GetData(), raw.GetSize(), c, false, kAnalyseOptions);
        hole->nRetry = 0;
        hole->SetLiveFit(c[0], c[1]);
        return true;
    }

    StoreResult(position, -1);
    if (position == nCurrentHole)
        UpdateAllViews(nullptr, HINT_CURRENT_RECORD);
    UpdateAllViews(nullptr, HINT_RESULT_STORED, IDocumentView::IndexPayload(hole->nSerial));

    bool again = false;
    if (GetCurrentModel()->bAutoSampler && hole->bOverLimit)
        ApplyAlarmPolicy(*hole, again);
    return again;
}

void CHemraDoc::ApplyAlarmPolicy(CHole &hole, bool &again)
{
    const auto pauseWithAlarm = [this] {
        SetPaused(true);
        SetAlarmSound(true);
    };
    switch (nHandleStyle) {
    case 1:
        Trace(QStringLiteral("测试结果超过报警限"));
        pauseWithAlarm();
        break;
    case 2:
    case 3:
        if (hole.nAlarmRetry++ < nMaxRetryTimes) {
            Trace(QStringLiteral("测试结果超过报警限, 第%1次重测").arg(hole.nAlarmRetry));
            hole.nRetry = 0;
            std::lock_guard guard(hole.lock);
            hole.bFitted = false;
            hole.raw.RemoveAll();
            hole.converted.RemoveAll();
            again = true;
        } else if (nHandleStyle == 2) {
            Trace(QStringLiteral("测试结果超过报警限, 超过重测次数"));
            pauseWithAlarm();
        } else {
            Trace(QStringLiteral("测试结果超过报警限, 超过重测次数, 继续下一个测试"));
        }
        break;
    default:
        break;
    }
}

std::unique_ptr<CHemraRecordset> CHemraDoc::RecordForStore(CHole &hole, int serial)
{
    const QDate today = QDate::currentDate();
    if (serial != -1)
        return m_host.GetTestRecord(serial, today, true);
    if (GetCurrentModel()->bAutoSampler)
        return m_host.GetTestRecord(hole.nSerial, today, true);
    if (!pCurrent)
        pCurrent = m_host.GetTestRecord(holes[0].nSerial, today, true);
    return nullptr;
}

void CHemraDoc::StoreResult(int position, int serial)
{
    CHole *hole = GetHole(position);
    if (!hole)
        return;
    const int sample = serial != -1 ? serial : hole->nSerial;
    const CPointArray raw = hole->CopyRaw();
    const bool capillary = IsCapillaryCurve(raw);
    float c[2] = {0.0f, 0.0f};
    if (!capillary && !AnalyseForStore(*hole, raw, serial, c))
        return;
    Database *db = pCurrent ? pCurrent->GetDatabase() : m_host.ResultsDatabase();
    if (!db) {
        AfxMessageBox(TestRecords::ResultNotStoredText(sample, DaoException::forOperator(QStringLiteral("结果数据库没有打开"))),
                      MB_ICONEXCLAMATION);
        return;
    }
    const bool overLimit = hole->bOverLimit;
    const bool hadCurrent = pCurrent != nullptr;
    // Declared before the transaction: the error handler below still works on the record.
    std::unique_ptr<CHemraRecordset> owned;
    CHemraRecordset *record = nullptr;
    std::vector<DaoException> errors;
    QStringList reports;
    // The whole result or nothing of it: a kill or an aborted transaction leaves the record
    // as it was, and plug-ins hear of it only after the commit. Errors are shown after the
    // commit, so that no message box holds the database's write lock.
    try {
        DaoTransaction transaction(*db);
        owned = RecordForStore(*hole, serial);
        record = owned ? owned.get() : pCurrent.get();
        if (!record)
            return;
        errors = record->TakeNotStored();
        StoreStep(*record, errors, [&] { StoreAnalysed(*hole, *record, raw, c, capillary); });
        StoreStep(*record, errors, [&] { record->ComputeDerivedIndices(); });
        transaction.Commit();
        for (const DaoException &e : errors)
            reports << TestRecords::NotStoredText(sample, e);
    } catch (const DaoException &e) {
        qCWarning(lcDatabase) << "result of sample" << sample << "not stored:" << e.message();
        if (record && record->GetEditMode() != Recordset::dbEditNone)
            record->CancelUpdate();
        hole->bOverLimit = overLimit;
        if (!hadCurrent) {
            pCurrent.reset();   // a record made by this store went with it
        } else {
            try {
                pCurrent->Requery();
            } catch (const DaoException &) {
            }
        }
        reports = QStringList{TestRecords::ResultNotStoredText(sample, e)};
    }
    for (const QString &report : reports)
        AfxMessageBox(report, MB_ICONEXCLAMATION);
    if (position == nCurrentHole)
        UpdateAllViews(nullptr, HINT_CURRENT_RECORD);
}

bool CHemraDoc::AnalyseForStore(CHole &hole, const CPointArray &raw, int serial, float c[2])
{
    if (!pCalibration)
        return true;
    pCalibration->Analyse(raw.GetData(), raw.GetSize(), c, SampleKind(hole.nCode) == 1, kAnalyseOptions);
    if (!GivesUsableViscosity(c)) {
        // Nothing of it is stored, so it raises no alarm either.
        hole.bOverLimit = false;
        const int number = serial != -1 ? serial : hole.nSerial;
        const QString text = QStringLiteral("第%1号样本的结果没有保存: 算出的粘度不是有限的正数, 请检查标定!").arg(number);
        Trace(text);
        AfxMessageBox(text, MB_ICONEXCLAMATION);
        return false;
    }
    c[0] = ClampCoefficient(c[0]);
    c[1] = ClampCoefficient(c[1]);
    if (c[0] == 0.0f && c[1] == 0.0f)
        c[0] = 0.1f;
    return true;
}

void CHemraDoc::StoreStep(CHemraRecordset &record, std::vector<DaoException> &errors,
                          const std::function<void()> &step)
{
    DaoSavepoint savepoint(*record.GetDatabase());
    try {
        step();
    } catch (const DaoException &e) {
        if (record.GetEditMode() != Recordset::dbEditNone)
            record.CancelUpdate();
        // SQLite undid the failed write alone: that field keeps its value, what was written
        // before it stays and the result goes on. An error that ended the transaction
        // itself fails the release, and the whole result goes.
        try {
            savepoint.Release();
        } catch (const DaoException &) {
            throw e;
        }
        qCWarning(lcDatabase) << "part of a result not stored:" << e.message();
        errors.push_back(e);
        return;
    }
    savepoint.Release();
}

void CHemraDoc::StoreAnalysed(CHole &hole, CHemraRecordset &record, const CPointArray &raw, const float c[2],
                              bool capillary)
{
    if (SampleKind(hole.nCode) != 0) {
        float value = 0.0f;
        if (capillary) {
            value = pCalibration ? pCalibration->MapCapillary(raw[0].x) : NAN;
        } else {
            const float root = c[0] + c[1] * 0.1f;
            value = root * root;
            if (GetCurrentModel()->bAutoSampler && value > 1.0f && pCalibration)
                value += pCalibration->GetParam(2);
        }
        record.Edit();
        // A capillary map that gives no viscosity leaves the value empty: no made-up number.
        record.SetFieldValue(QStringLiteral("血浆粘度"), std::isfinite(value) ? DaoValue(value) : DaoValue());
        record.SetFieldPoints(QStringLiteral("PlasmRaw"), PointsOf(raw));
        record.Update();
        hole.bOverLimit = std::isfinite(value) && (value < fPlasmMin || value > fPlasmMax);
        return;
    }

    QByteArray coefficients;
    CHemraRecordset::AppendFloat(coefficients, c[0]);
    CHemraRecordset::AppendFloat(coefficients, c[1]);
    record.Edit();
    record.SetFieldValue(QStringLiteral("全血粘度数据"), DaoValue(coefficients));
    record.SetFieldPoints(QStringLiteral("ViscRaw"), PointsOf(raw));
    record.Update();
    StoreViscRows(record);
    if (const std::unique_ptr<CViscDataTesmar> model = record.LoadWholeBloodModel()) {
        const float low = model->Evaluate(1.0f);
        const float high = model->Evaluate(200.0f);
        hole.bOverLimit = low < fViscLowMin || low > fViscLowMax || high < fViscHighMin || high > fViscHighMax;
    } else {
        hole.bOverLimit = false;
    }
}

void CHemraDoc::StoreViscRows(CHemraRecordset &record)
{
    const std::unique_ptr<CViscDataTesmar> model = record.LoadWholeBloodModel();
    if (!model)
        return;
    Database *db = record.GetDatabase();
    const int id = record.GetFieldInt(QStringLiteral("TestDataID"));

    CViscSet visc(db);
    visc.OpenForTest(id);
    TestRecords::AddMissingViscRows(visc, id);

    if (!visc.IsBOF() || !visc.IsEOF()) {
        for (visc.MoveFirst(); !visc.IsEOF(); visc.MoveNext()) {
            visc.Edit();
            visc.m_Visc = model->Evaluate(visc.m_ShearRate);
            visc.Update();
        }
    }

    const std::vector<float> &c = model->GetCoefficients();
    const bool casson = c.size() == 2;
    record.Edit();
    record.SetFieldValue(QStringLiteral("卡松粘度"), casson ? DaoValue(c[0] * c[0]) : DaoValue());
    record.Update();
    record.Edit();
    record.SetFieldValue(QStringLiteral("屈服应力"),
                         casson ? DaoValue(QString::asprintf("%.2f", double(c[1] * c[1]))) : DaoValue());
    record.Update();
}

void CHemraDoc::OnTestFinished(int position)
{
    Beep(1200, 300);
    CHole *hole = GetHole(position);
    if (!hole)
        return;
    const CModelInfo *model = GetCurrentModel();
    if (model->bAutoSampler) {
        const int index = queue.Find(quint32(position));
        if (index >= 0)
            queue.RemoveAt(index);
        if (queue.IsEmpty())
            Beep(2100, 1000);
    }
    hole->Reset();
    hole->nState = 6;
    nMode = 0;
    UpdateAllViews(nullptr, HINT_POSITION_STATE, IDocumentView::IndexPayload(position));

    const CSettingsStore store(CSettingsStore::kWorkstation);
    if (model->bAutoSampler
        || store.GetProfileInt(AppSettings::kSettings, DocumentSettings::kAutoClean, DocumentSettings::kAutoCleanDefault)
               == 0)
        return;
    if (HintInt(HINT_BEFORE_AUTOCLEAN) != 0)
        return;
    if (pCmd)
        pCmd->CleanPosition(hole, true);
    nMode = model->bCapillary && SampleChannel(hole->nCode) == kCapillaryChannel ? 6 : 4;
}

void CHemraDoc::OnCleanFinished()
{
    nMode = 0;
    UpdateAllViews(nullptr, HINT_POSITION_STATE, IDocumentView::IndexPayload(0));
    CHole &hole = holes[0];
    if (IsCurrentSerial(hole.nSerial)) {
        pCurrent.reset();
        ++hole.nSerial;
        pCurrent = m_host.GetTestRecord(hole.nSerial, QDate::currentDate(), false);
        UpdateAllViews(nullptr, HINT_CURRENT_RECORD);
    }
    Trace(QStringLiteral("清洗完成"));
    Beep(800, 200);
    Beep(800, 300);
}

void CHemraDoc::OnLivePoint(float x, float y, bool clear)
{
    if (clear || queue.IsEmpty())
        return;
    CHole *hole = GetHole(int(queue[0]));
    if (!hole)
        return;
    const bool show = bShowPoints;
    if (!hole->bFitted || !show) {
        CPointF reading{y, x};
        {
            std::lock_guard guard(hole->lock);
            if (!hole->raw.IsEmpty())
                reading = hole->raw[hole->raw.GetSize() - 1];
        }
        UpdateAllViews(nullptr, HINT_LIVE_READING, &reading);
    }
    if (show && hole->bFitted) {
        CPointF live{kNoLivePoint, 0.0f};
        {
            std::lock_guard guard(hole->lock);
            if (!hole->converted.IsEmpty())
                live = hole->converted[hole->converted.GetSize() - 1];
        }
        if (live.x <= CHole::kMaxLiveShearRate)
            UpdateAllViews(nullptr, HINT_LIVE_POINT, &live);
    }
}
