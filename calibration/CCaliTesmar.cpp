#include "calibration/CCaliTesmar.h"

#include "model/CViscDataTesmar.h"
#include "model/LeastSquares.h"
#include "model/ModelTable.h"
#include "platform/CArchive.h"
#include "platform/CSettingsStore.h"
#include "platform/NumberText.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

const char *const CCaliTesmar::kSection = "ViscParam";
const char *const CCaliTesmar::kAccumulate = "累加系数";
const char *const CCaliTesmar::kRatio = "比例系数";
const char *const CCaliTesmar::kStartShear = "起始切变率";
const char *const CCaliTesmar::kMinRatio = "1/100最小值";
const char *const CCaliTesmar::kMinDifference = "1-100最小值";

namespace {

// A capillary reading travels as one point with this y.
constexpr float kCapillaryMark = 9999.0f;
// The decay is measured from where the curve crosses 240 1/s, at the points from the first
// one at or below 210 1/s on.
constexpr float kOriginShear = 240.0f;
constexpr float kFirstShear = 210.0f;
// Only a curve that ends below this shear rate can show a yield stress.
constexpr float kYieldShear = 30.0f;

// The weights of the analysis as the settings hold them now.
struct Weights
{
    float accumulate;    // k_acc
    float ratio;         // k_ratio
    float startShear;    // s_start
    float minRatio;      // r_min
    float minDifference; // d_min
};

// One reading of the settings file for all five: Analyse runs once a sample.
Weights readWeights()
{
    const QString section = QString::fromUtf8(CCaliTesmar::kSection);
    const QStringList texts = CSettingsStore(CSettingsStore::kWorkstation)
                                  .GetProfileStrings(section, {
                                      {QString::fromUtf8(CCaliTesmar::kAccumulate), QStringLiteral("1.2")},
                                      {QString::fromUtf8(CCaliTesmar::kRatio), QStringLiteral("1.1")},
                                      {QString::fromUtf8(CCaliTesmar::kStartShear), QStringLiteral("150")},
                                      {QString::fromUtf8(CCaliTesmar::kMinRatio), QStringLiteral("1.1")},
                                      {QString::fromUtf8(CCaliTesmar::kMinDifference), QStringLiteral("0.1")},
                                  });
    const auto number = [&](int i) { return static_cast<float>(NumberText::parsePrefix(texts.at(i))); };
    Weights w{};
    w.accumulate = number(0);
    w.ratio = number(1);
    if (!(w.ratio > 0.0f))
        w.ratio = 1.0f;
    w.startShear = number(2);
    w.minRatio = number(3);
    w.minDifference = number(4);
    return w;
}

// Where the decay is measured from: the first point at or below 240 1/s (i), the first
// point after it at or below 210 1/s (j), and the time and shear rate of the crossing.
struct Origin
{
    int j = -1;
    float t0 = 0.0f;
    float s0 = 0.0f;
};

bool findOrigin(const CPointF *p, int count, Origin *origin)
{
    int i = 0;
    while (i < count && !(p[i].y <= kOriginShear))
        ++i;
    int j = i + 1;
    while (j < count && !(p[j].y <= kFirstShear))
        ++j;
    if (i >= count || j >= count)
        return false;
    origin->j = j;
    if (i == 0) {
        origin->t0 = p[0].x;
        origin->s0 = p[0].y;
    } else {
        const CPointF &a = p[i - 1];
        const CPointF &b = p[i];
        origin->s0 = kOriginShear;
        origin->t0 = static_cast<float>(double(a.x) + (double(kOriginShear) - a.y) / (double(b.y) - a.y)
                                                          * (double(b.x) - a.x));
    }
    return true;
}

float decayRate(const Origin &o, const CPointF &p)
{
    const float quotient = o.s0 / p.y;
    const float logarithm = static_cast<float>(std::log(double(quotient)));
    return static_cast<float>(double(logarithm) * 40.0 / (double(p.x) - double(o.t0)));
}

float casson(float c0, float c1, float x)
{
    return CViscDataTesmar(c0, c1).Evaluate(x);
}

// The blob's numbers, little-endian through the archive.
void putFloat(CArchive &ar, float v) { ar << v; }

float getFloat(CArchive &ar)
{
    float v = 0.0f;
    ar >> v;
    return v;
}

} // namespace

std::unique_ptr<CViscData> CCaliTesmar::NewStandard(bool) const
{
    return std::make_unique<CViscDataTesmar>();
}

void CCaliTesmar::SetParam(int index, float value)
{
    float *param = index == 0 ? &m_p0 : index == 1 ? &m_p1 : index == 2 ? &m_p2 : nullptr;
    if (!param)
        return;
    if (*param != value)
        m_modified = true;
    *param = value;
}

float CCaliTesmar::GetParam(int index) const
{
    switch (index) {
    case 0: return m_p0;
    case 1: return m_p1;
    case 2: return m_p2;
    default: return 0.0f;
    }
}

void CCaliTesmar::DecayRate(CPointArray &raw, CPointArray &out) const
{
    raw.Sort();
    out.RemoveAll();
    Origin origin;
    if (!findOrigin(raw.GetData(), raw.GetSize(), &origin) || origin.j == raw.GetSize() - 1)
        return;
    for (int k = origin.j; k < raw.GetSize(); ++k) {
        const float rate = decayRate(origin, raw[k]);
        if (!(rate < 0.0f) && !(raw[k].y < 1.0f))
            out.Add(raw[k].y, rate);
    }
}

void CCaliTesmar::Analyse(const CPointF *p, int count, float out[2], bool noYield, int options) const
{
    out[0] = out[1] = 0.0f;
    if (count >= 1 && p[0].y == kCapillaryMark) {
        out[0] = std::sqrt(MapCapillary(p[0].x));
        return;
    }
    if (count < 3)
        return;
    const Weights w = readWeights();
    Origin origin;
    if (!findOrigin(p, count, &origin))
        return;
    // Each point's decay rate and its viscosity through the standards, once: both passes
    // below use them.
    std::vector<float> rate(static_cast<size_t>(count), 0.0f);
    std::vector<float> viscosity(static_cast<size_t>(count), 0.0f);
    for (int k = origin.j; k < count; ++k) {
        rate[static_cast<size_t>(k)] = decayRate(origin, p[k]);
        viscosity[static_cast<size_t>(k)] = Lookup(CPointF{p[k].y, rate[static_cast<size_t>(k)]});
    }

    bool yield = false;
    if (p[count - 1].y < kYieldShear) {
        std::vector<CPointF> line;
        for (int k = origin.j; k < count; ++k) {
            const float r = rate[static_cast<size_t>(k)];
            if (!(r > 0.0f) || p[k].y < 1.0f)
                continue;
            const float eta = viscosity[static_cast<size_t>(k)];
            const float root = std::sqrt(p[k].y);
            line.push_back(CPointF{1.0f / root, std::sqrt(eta)});
        }
        FitPolynomial(line.data(), static_cast<int>(line.size()), out, 2);
        const float u200 = std::sqrt(0.005f);
        const float eta200 = static_cast<float>(std::pow(double(out[0]) + double(out[1]) * u200, 2));
        const float eta1 = static_cast<float>(std::pow(double(out[0]) + double(out[1]), 2));
        yield = eta200 >= 0.00001f && eta1 / eta200 >= w.minRatio && eta1 - eta200 >= w.minDifference;
    }
    if (noYield)
        yield = false;

    // Main pass: the low-shear points of a yield-stress sample are lifted by how long
    // and how far below the reference point they were measured.
    std::vector<CPointF> collected;
    bool haveReference = false;
    float etaRef = 0.0f, tRef = 0.0f, sRef = 0.0f;
    for (int k = origin.j; k < count; ++k) {
        const float s = p[k].y;
        const float t = p[k].x;
        float eta = viscosity[static_cast<size_t>(k)];
        if (eta <= 0.0f || s < 3.0f)
            continue;
        if (yield && s < w.startShear && haveReference) {
            const float distance = static_cast<float>(std::log(double(sRef / s)));
            const float scale = static_cast<float>(std::log(double(sRef)));
            const float T = distance / scale;
            const float U = std::fabs(eta - etaRef);
            eta = static_cast<float>(double(eta) + double(w.accumulate) * T * T * (double(t) - tRef) * U
                                                       / (double(tRef) - origin.t0));
            eta = static_cast<float>(double(eta) * w.ratio);
        }
        collected.push_back(CPointF{s, eta});
        if (!haveReference && s <= w.startShear) {
            haveReference = true;
            etaRef = eta;
            tRef = t;
            sRef = s;
        }
    }
    CassonFit(collected.data(), static_cast<int>(collected.size()), out);
    const float c0 = out[0];
    const float c1 = out[1];

    // A model that rises with the shear rate becomes a mildly shear-thinning one through
    // the viscosity at 100 1/s.
    if (c1 < 0.0f) {
        const float m100 = casson(c0, c1, 100.0f);
        const CPointF line[2] = {{1.0f, m100 + 0.1f}, {200.0f, m100}};
        CassonFit(line, 2, out);
    }
    const float m200 = casson(c0, c1, 200.0f);
    if ((options & 1) && m200 > 1.0f && yield) {
        const CPointF line[2] = {{1.0f, casson(c0, c1, 1.0f) * m_p1}, {200.0f, m200 * m_p0}};
        CassonFit(line, 2, out);
    }
}

void CCaliTesmar::FitDecayPoints(const CPointF *points, int count, float out[2]) const
{
    CPointArray sorted(points, count);
    sorted.Sort();
    std::vector<CPointF> line;
    for (int i = 0; i < sorted.GetSize(); ++i) {
        const float eta = std::max(Lookup(sorted[i]), 0.0f);
        if (sorted[i].x < 1.0f)
            continue;
        const float root = std::sqrt(sorted[i].x);
        line.push_back(CPointF{1.0f / root, std::sqrt(eta)});
    }
    FitPolynomial(line.data(), static_cast<int>(line.size()), out, 2);
}

int CCaliTesmar::StoreBlob(char *buffer, int length) const
{
    const int n = GetCurrentModel()->bConePlate ? GetStandardCount() : 0;
    const int size = 30 + 12 * n;
    if (!buffer || length < size)
        return size;
    for (int i = 0; i < n; ++i) {
        if (m_standards[static_cast<size_t>(i)]->GetCoefficients().size() < 2)
            throw std::invalid_argument("a standard without a model cannot be stored");
    }
    QByteArray bytes;
    {
        CArchive ar(&bytes);
        ar << quint8(kBlobVersion) << quint8(n);
        for (int i = 0; i < n; ++i) {
            const CViscData &standard = *m_standards[static_cast<size_t>(i)];
            putFloat(ar, standard.GetNominal());
            putFloat(ar, standard.GetCoefficients()[0]);
            putFloat(ar, standard.GetCoefficients()[1]);
        }
        for (float v : {m_p0, m_map[1], m_map[3], m_p1, m_p2, m_map[0], m_map[2]})
            putFloat(ar, v);
    }
    std::memcpy(buffer, bytes.constData(), static_cast<size_t>(size));
    return size;
}

int CCaliTesmar::ReadBlob(const char *buffer, int length, QString *why)
{
    if (!buffer || length < 2)
        return -1;
    const int version = static_cast<quint8>(buffer[0]);
    const int n = static_cast<quint8>(buffer[1]);
    if (version > kBlobVersion)
        return -2;
    // A calibration that could not be written back is not taken either.
    if (30 + 12 * n > kMaxBlob)
        return -1;
    const int size = 2 + 12 * n + (version <= 1 ? 0 : version == 2 ? 4 : version == 3 ? 12 : 28);
    if (length < size)
        return -1;
    // Such values could only have come from a damaged file or memory; every lookup would
    // give one flat or no viscosity.
    const auto damaged = [why](const QString &reason) {
        if (why)
            *why = QStringLiteral("校准数据已损坏，不能读取: ") + reason;
        return -1;
    };

    CArchive ar(QByteArray::fromRawData(buffer + 2, size - 2));
    std::vector<std::unique_ptr<CViscData>> standards;
    standards.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const float nominal = getFloat(ar);
        const float c0 = getFloat(ar);
        const float c1 = getFloat(ar);
        if (!std::isfinite(nominal))
            return damaged(QStringLiteral("标准液 %1 的粘度不是数字").arg(i + 1));
        // The lookup interpolates between the standards by their nominals.
        if (i > 0 && !(double(nominal) - standards.back()->GetNominal() > kNominalTolerance))
            return damaged(QStringLiteral("标准液的粘度没有从小到大排列"));
        auto standard = std::make_unique<CViscDataTesmar>(c0, c1);
        standard->SetNominal(nominal);
        if (!IsUsableModel(*standard))
            return damaged(QStringLiteral("标准液 %1 的系数算不出有限的值").arg(i + 1));
        standards.push_back(std::move(standard));
    }
    // p0, b, d, p1, p2, a, c as the blob orders them; what the version lacks stays.
    float params[7] = {m_p0, m_map[1], m_map[3], m_p1, m_p2, m_map[0], m_map[2]};
    const int present = version <= 1 ? 0 : version == 2 ? 1 : version == 3 ? 3 : 7;
    for (int i = 0; i < present; ++i)
        params[i] = getFloat(ar);
    if (version == 3)
        params[5] = params[6] = 0.0f;
    if (!std::all_of(std::begin(params), std::end(params), [](float v) { return std::isfinite(v); }))
        return damaged(QStringLiteral("参数或毛细管的标定值不是数字"));

    ReplaceStandards(std::move(standards));
    m_p0 = params[0];
    m_map[1] = params[1];
    m_map[3] = params[2];
    m_p1 = params[3];
    m_p2 = params[4];
    m_map[0] = params[5];
    m_map[2] = params[6];
    return size;
}
