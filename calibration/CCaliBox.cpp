/*
 * Holds calibration standards, each a nominal viscosity with its curves and fitted model, and uses
 * them to turn measured curves into Casson coefficients. Adding and removing curves keeps
 * m_standards ascending by nominal, m_curveCount in step with the curves held, and m_zero either
 * null or pointing at the zero standard inside that list. Analyse goes from raw points through
 * DecayRate and Lookup to a line fit. For storage, Save and Load wrap Serialize, which moves one
 * length-prefixed blob through StoreBlob or loadBlob.
 */
#include "calibration/CCaliBox.h"

#include "model/CViscZero.h"
#include "model/LeastSquares.h"
#include "model/ModelTable.h"
#include "model/SettingFolders.h"
#include "platform/CArchive.h"
#include "platform/CPrompter.h"
#include "platform/CSettingsStore.h"
#include "platform/SaveFileWhole.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

Q_LOGGING_CATEGORY(lcCalibration, "hemra.calibration")

const char *const CCaliBox::kFileName = "CaliBox.setting";

namespace {

// The blob's fixed part and one standard's record in it.
constexpr int kBlobFixed = 30;
constexpr int kBlobPerStandard = 12;
// The most standards a blob of kMaxBlob bytes can carry.
constexpr int kMaxStandards = (CCaliBox::kMaxBlob - kBlobFixed) / kBlobPerStandard;

constexpr const char *kUnusableCurve = "曲线的有效数据点少于 2 个，不能作为标准液";
constexpr const char *kOverflowingCurve = "曲线拟合出的标准液模型在切变率 1 到 240 之间算不出有限的值，不能作为标准液";

// Where a model's decay rate is checked: the ends of the measuring range, where a Casson
// model is largest, and points between them for the other models.
constexpr float kCheckedShears[] = {CCaliBox::kLowestShear, 2, 3, 5, 10, 20, 30, 50, 100, 150, 200, 210,
                                    CCaliBox::kHighestShear};

bool finiteCoefficients(const CViscData &standard)
{
    const std::vector<float> &c = standard.GetCoefficients();
    return c.size() >= 2 && std::all_of(c.begin(), c.end(), [](float v) { return std::isfinite(v); });
}

} // namespace

bool CCaliBox::IsUsableModel(const CViscData &standard)
{
    // The coefficients are checked first, so Evaluate is called only on a model that has them.
    // Finite coefficients alone are not enough, as the evaluated rate can still overflow.
    return finiteCoefficients(standard)
           && std::all_of(std::begin(kCheckedShears), std::end(kCheckedShears),
                          [&standard](float x) { return std::isfinite(standard.Evaluate(x)); });
}

CCaliBox::CCaliBox() = default;

CCaliBox::~CCaliBox()
{
    // Standards refer to the zero standard: drop the references before the models go.
    m_zero = nullptr;
    m_standards.clear();
}

std::unique_ptr<CViscData> CCaliBox::NewStandard(bool zero) const
{
    if (zero)
        return std::make_unique<CViscZero>();
    return std::make_unique<CViscData>();
}

const CViscData &CCaliBox::GetStandard(int i) const
{
    if (i < 0 || i >= GetStandardCount())
        throw std::invalid_argument("standard index out of range");
    return *m_standards[static_cast<size_t>(i)];
}

// Binary search for the last standard whose nominal is not above x; it relies on the ascending
// order. The result is -1 when the list is empty or x lies below the first nominal, and the count
// when x lies above the last. With nominals 0, 5 and 10, x = 7 probes 5, then 10, and gives 1.
int CCaliBox::FindStandard(float x) const
{
    const int count = GetStandardCount();
    if (count == 0 || m_standards.front()->GetNominal() > x)
        return -1;
    if (m_standards.back()->GetNominal() < x)
        return count;
    int low = 0;
    int high = count;
    while (high - low > 1) {
        const int probe = (low + high) / 2;
        if (x < m_standards[static_cast<size_t>(probe)]->GetNominal())
            high = probe;
        else
            low = probe;
    }
    return low;
}

// Hands the current m_zero, which may be null, to every standard, the zero standard included. The
// standards hold references of their own, so a changed m_zero does not reach them by itself.
void CCaliBox::ShareZeroReference()
{
    for (auto &standard : m_standards)
        standard->SetZeroReference(m_zero);
}

int CCaliBox::matchStandard(float x) const
{
    // The standard within the tolerance may lie just above x as well as just below it.
    const int i = FindStandard(x);
    // FindStandard may give -1 or the count, hence the range check: from -1, i + 1 is the first
    // standard; from the count, i - 1 is the last.
    for (int candidate : {i, i + 1, i - 1}) {
        if (candidate >= 0 && candidate < GetStandardCount()
            && std::fabs(m_standards[static_cast<size_t>(candidate)]->GetNominal() - x) <= kNominalTolerance)
            return candidate;
    }
    return -1;
}

// Adds the curve to the standard that matches nominal, or makes a new standard for it. A refusal
// gives false with the reason and leaves the list of standards and the curve count as they were.
bool CCaliBox::AddCurve(const CPointF *points, int n, float nominal, QString *error)
{
    auto refuse = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (n < 1 || !points)
        return refuse(QStringLiteral("曲线没有数据点"));

    const int count = GetStandardCount();
    const int match = matchStandard(nominal);
    // The calibration file and the unit memory hold at most this many standards.
    if (match < 0 && count >= kMaxStandards)
        return refuse(QStringLiteral("标准液已达 %1 个，校准数据不能再增加标准液").arg(kMaxStandards));
    const bool zero = nominal < kNominalTolerance;
    // The curve on its own must give a model: a standard that already has one would
    // otherwise keep the coefficients of its other curves, and NaN coefficients (from
    // non-positive decay rates) would make every later lookup wrong.
    auto created = NewStandard(zero);
    created->SetNominal(nominal);
    created->SetZeroReference(zero ? nullptr : m_zero);
    created->AddCurve(points, n);
    const auto reason = [](const CViscData &model) {
        return QString::fromUtf8(finiteCoefficients(model) ? kOverflowingCurve : kUnusableCurve);
    };
    if (!IsUsableModel(*created))
        return refuse(reason(*created));

    CViscData *standard = nullptr;
    if (match >= 0) {
        standard = m_standards[static_cast<size_t>(match)].get();
        standard->SetZeroReference(m_zero);
        standard->AddCurve(points, n);
        if (!IsUsableModel(*standard)) {
            const QString why = reason(*standard);
            // The rollback relies on the new curve being the last one of the standard.
            standard->RemoveCurve(standard->GetCurveCount() - 1);
            return refuse(why);
        }
    } else {
        const int i = FindStandard(nominal);
        // The new standard goes right behind the last one not above it: adding 7 to nominals 0, 5
        // and 10 gives i = 1 and place 2. The min covers i == count, where i + 1 would lie past
        // the end.
        const int at = i < 0 ? 0 : std::min(i + 1, count);
        standard = created.get();
        m_standards.insert(m_standards.begin() + at, std::move(created));
        if (zero)
            m_zero = standard;
    }
    ++m_curveCount;
    if (standard == m_zero)
        ShareZeroReference();
    return true;
}

// Curves are numbered through all standards in list order. With 2, 1 and 3 curves, k = 3 shrinks
// to 1, then to 0, and ends at standard 2 with *inside 0. *inside is written only on success.
int CCaliBox::locateCurve(int k, int *inside) const
{
    if (k < 0)
        return -1;
    for (int s = 0; s < GetStandardCount(); ++s) {
        const int curves = m_standards[static_cast<size_t>(s)]->GetCurveCount();
        if (k < curves) {
            *inside = k;
            return s;
        }
        k -= curves;
    }
    return -1;
}

void CCaliBox::removeStandardAt(int i)
{
    // Compared before the erase, which destroys the standard. The others keep its old address
    // until ShareZeroReference replaces it with null, so nothing may evaluate them in between.
    const bool wasZero = m_standards[static_cast<size_t>(i)].get() == m_zero;
    if (wasZero)
        m_zero = nullptr;
    m_standards.erase(m_standards.begin() + i);
    if (wasZero)
        ShareZeroReference();
}

void CCaliBox::RemoveCurve(int k)
{
    int inside = 0;
    const int s = locateCurve(k, &inside);
    if (s < 0)
        return;
    CViscData *standard = m_standards[static_cast<size_t>(s)].get();
    standard->RemoveCurve(inside);
    --m_curveCount;
    if (standard == m_zero)
        ShareZeroReference();
    // This comes last because removeStandardAt destroys the object that standard points to.
    if (standard->GetCurveCount() == 0)
        removeStandardAt(s);
}

void CCaliBox::RemoveStandard(float nominal)
{
    const int i = matchStandard(nominal);
    if (i < 0)
        return;
    // The curves must be counted while the standard still exists.
    m_curveCount -= m_standards[static_cast<size_t>(i)]->GetCurveCount();
    removeStandardAt(i);
}

// The returned pointer refers to a curve owned by its standard, so it must not be kept across
// changes to the curves. *nominal stays untouched when k fits no curve.
const CPointArray *CCaliBox::GetCurve(int k, float *nominal) const
{
    int inside = 0;
    const int s = locateCurve(k, &inside);
    if (s < 0)
        return nullptr;
    const CViscData &standard = *m_standards[static_cast<size_t>(s)];
    if (nominal)
        *nominal = standard.GetNominal();
    return &standard.GetCurve(inside);
}

void CCaliBox::ReplaceStandards(std::vector<std::unique_ptr<CViscData>> standards)
{
    // Cleared first, as the assignment destroys the standards it may point to. The new list must
    // already ascend by nominal for FindStandard, and each entry is counted as one curve.
    m_zero = nullptr;
    m_standards = std::move(standards);
    m_curveCount = GetStandardCount();
}

// Turns a decay rate (point.y) measured at a shear rate (point.x) into a viscosity. Each standard
// is evaluated at that shear rate and paired with its nominal: nominals 0 and 10 with rates 2 and
// 6 give (2, 0) and (6, 10), which are then interpolated at point.y. With fewer than two standards
// y comes back unchanged.
float CCaliBox::Lookup(CPointF point) const
{
    const int count = GetStandardCount();
    if (count < 2)
        return point.y;
    // Analyse looks up every point of a curve: the work list stays on the stack (a blob
    // holds at most kMaxStandards standards), left uninitialised until filled.
    union Stack {
        // The empty constructor keeps the member initialisers of CPointF from running over the
        // whole array.
        Stack() {}
        CPointF points[kMaxStandards];
    } stack;
    std::vector<CPointF> heap;
    CPointF *work = stack.points;
    if (count > kMaxStandards) {
        heap.resize(static_cast<size_t>(count));
        work = heap.data();
    }
    for (int i = 0; i < count; ++i) {
        const CViscData &standard = *m_standards[static_cast<size_t>(i)];
        work[i] = CPointF{standard.Evaluate(point.x), standard.GetNominal()};
    }
    // Standards ascend by nominal and mostly by decay rate too.
    const auto byX = [](const CPointF &a, const CPointF &b) { return a.x < b.x; };
    if (!std::is_sorted(work, work + count, byX))
        std::sort(work, work + count, byX);
    return CPointArray::InterpolateIn(work, count, point.y);
}

// Fits sqrt(y) as a straight line over 1 / sqrt(x), so the point (4, 9) enters as (0.5, 3). A
// negative count is taken as an empty list.
void CCaliBox::CassonFit(const CPointF *points, int count, float out[2]) const
{
    std::vector<CPointF> line(static_cast<size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        const float r = std::sqrt(points[i].x);
        line[static_cast<size_t>(i)] = CPointF{1.0f / r, std::sqrt(points[i].y)};
    }
    FitPolynomial(line.data(), count, out, 2);
}

// Each pair of neighbours gives one point: the later shear rate and the scaled logarithmic fall
// per unit of time. A fall from 200 to 100 in 2 s gives (100, 13.86), and n raw points give n - 1
// rates. out is emptied first, so it must not be the same array as raw.
void CCaliBox::DecayRate(CPointArray &raw, CPointArray &out) const
{
    out.RemoveAll();
    for (int i = 1; i < raw.GetSize(); ++i) {
        const double rate = 40.0 * std::log(double(raw[i - 1].y) / double(raw[i].y))
                            / (double(raw[i].x) - double(raw[i - 1].x));
        out.Add(raw[i].y, static_cast<float>(rate));
    }
}

void CCaliBox::Analyse(const CPointF *points, int count, float out[2], bool, int) const
{
    out[0] = out[1] = 0.0f;
    // Three points give two rates, the least a line needs; with fewer the result stays 0, 0.
    if (count <= 2)
        return;
    CPointArray raw(points, count);
    CPointArray rates;
    DecayRate(raw, rates);
    std::vector<CPointF> line;
    for (int i = 0; i < rates.GetSize(); ++i) {
        const float x = std::sqrt(1.0f / rates[i].x);
        line.push_back(CPointF{x, std::sqrt(Lookup(rates[i]))});
    }
    FitPolynomial(line.data(), static_cast<int>(line.size()), out, 2);
}

void CCaliBox::FitDecayPoints(const CPointF *, int, float[2]) const {}

void CCaliBox::SetParam(int, float) {}

float CCaliBox::GetParam(int) const { return 0.0f; }

// The span from m_map[2] to m_map[3] is the divisor in MapCapillary, so equal ends leave no
// mapping.
bool CCaliBox::IsMapDegenerate() const { return m_map[2] == m_map[3]; }

float CCaliBox::MapCapillary(float x) const
{
    if (IsMapDegenerate())
        return std::numeric_limits<float>::quiet_NaN();
    // A straight line that takes c to a and d to b: with 10, 20, 100 and 300, an x of 200 gives
    // 15.
    const long double a = m_map[0], b = m_map[1], c = m_map[2], d = m_map[3];
    return static_cast<float>(a + (b - a) * (x - c) / (d - c));
}

bool CCaliBox::IsCalibrated() const
{
    const CModelInfo *model = GetCurrentModel();
    // Two standards are also the least with which Lookup converts a value.
    if (model->bConePlate && GetStandardCount() < 2)
        return false;
    if (model->bCapillary) {
        const bool identity = m_map[0] == 0.0f && m_map[1] == 1.0f && m_map[2] == 0.0f && m_map[3] == 1.0f;
        if (identity || IsMapDegenerate())
            return false;
    }
    return true;
}

int CCaliBox::StoreBlob(char *, int) const { return 0; }

int CCaliBox::ReadBlob(const char *, int, QString *) { return 0; }

int CCaliBox::ExchangeBlob(char *buffer, int length, bool store)
{
    return store ? StoreBlob(buffer, length) : ReadBlob(buffer, length);
}

QByteArray CCaliBox::saveBlob() const
{
    // The first call, without a buffer, asks for the size; the second fills a buffer of just that
    // size.
    const int size = StoreBlob(nullptr, 0);
    if (size <= 0 || size > kMaxBlob)
        return QByteArray();
    QByteArray blob(size, '\0');
    try {
        StoreBlob(blob.data(), size);
    } catch (const std::invalid_argument &e) {
        qCWarning(lcCalibration) << "calibration blob not stored:" << e.what();
        return QByteArray();
    }
    return blob;
}

bool CCaliBox::loadBlob(const QByteArray &blob, QString *error)
{
    QString why;
    // Results from 0 up mean success. A reason given by ReadBlob is preferred; without one, -2 is
    // reported as a version too new and other negative results as incomplete data.
    const int result = ReadBlob(blob.constData(), static_cast<int>(blob.size()), &why);
    if (result >= 0)
        return true;
    if (why.isEmpty())
        why = result == -2 ? QStringLiteral("校准数据的版本太新，不能读取") : QStringLiteral("校准数据不完整，不能读取");
    // The unit memory's reader goes on without the calibration: the log says why.
    qCWarning(lcCalibration) << "calibration data refused:" << why;
    if (error)
        *error = why;
    return false;
}

// The record is a 32-bit length followed by the blob. Failures leave as exceptions, which Save
// reports and Load, for archive errors, turns into false.
void CCaliBox::Serialize(CArchive &ar)
{
    if (ar.IsStoring()) {
        const int size = StoreBlob(nullptr, 0);
        if (size > kMaxBlob)
            throw CArchiveException(CArchiveException::badLength,
                                    QStringLiteral("校准数据超过 %1 字节，不能保存").arg(kMaxBlob));
        QByteArray blob(size, '\0');
        StoreBlob(blob.data(), size);
        ar << quint32(size);
        ar.WriteBytes(blob);
        return;
    }
    quint32 size = 0;
    ar >> size;
    // Checked before ReadBytes, so a damaged length cannot ask for a huge read.
    if (size > quint32(kMaxBlob))
        throw CArchiveException(CArchiveException::badLength,
                                QStringLiteral("校准数据长度 %1 超过 %2 字节").arg(size).arg(kMaxBlob));
    const QByteArray blob = ar.ReadBytes(size);
    QString error;
    if (!loadBlob(blob, &error))
        throw CArchiveException(CArchiveException::badFormat, error);
}

QString CCaliBox::DefaultFile()
{
    return SaveFolder() + QLatin1String(kFileName);
}

bool CCaliBox::Save(const QString &path, QString *error)
{
    const QString file = path.isEmpty() ? DefaultFile() : path;
    QString reason;
    try {
        QDir().mkpath(QFileInfo(file).absolutePath());
        QByteArray bytes;
        // The archive writes to memory, so a failure in Serialize does not touch the file. Flush
        // must come before bytes is used.
        CArchive ar(&bytes);
        Serialize(ar);
        ar.Flush();
        // The old file stays until the new one is complete.
        QString cause;
        if (!SaveFileWhole(file, bytes, &cause))
            throw CArchiveException(CArchiveException::deviceError,
                                    QStringLiteral("不能写文件 %1: %2").arg(file, cause));
        return true;
    } catch (const CArchiveException &e) {
        reason = e.message();
    } catch (const std::exception &e) {
        reason = QStringLiteral("校准数据不能保存: %1").arg(QString::fromLocal8Bit(e.what()));
    }
    qCWarning(lcCalibration) << "calibration not saved:" << reason;
    if (error)
        *error = reason;
    CPrompter::instance().messageBox(reason, QString(), MB_OK | MB_ICONEXCLAMATION);
    return false;
}

bool CCaliBox::Load(const QString &path)
{
    const QString file = path.isEmpty() ? DefaultFile() : path;
    QFile in(file);
    // A file that cannot be opened gives false without a log entry, unlike one whose content is
    // refused.
    if (!in.open(QIODevice::ReadOnly))
        return false;
    try {
        CArchive ar(&in, CArchive::load);
        Serialize(ar);
        return true;
    } catch (const CArchiveException &e) {
        qCWarning(lcCalibration) << "calibration file not loaded:" << file << e.message();
        return false;
    }
}
