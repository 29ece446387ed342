#pragma once

#include <utility>

#include "calibration/ICaliBlob.h"
#include "model/CPointArray.h"
#include "model/CViscData.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

class CArchive;

// The calibration object: the standards of the cone-plate cell (one per nominal viscosity,
// ascending, each a model of decay rate over shear rate fitted to its measured curves),
// the three correction parameters and the two-point map of the capillary unit. It turns a
// (shear rate, decay rate) point into a viscosity by interpolating between the standards
// and keeps itself as the calibration blob in "CaliBox.setting" and in the unit memory.
//
// This base works with the 13-coefficient and cubic models and writes no blob; the
// document creates the subclass CCaliTesmar. Used on the UI thread only; no lock.
class CCaliBox : public ICaliBlob
{
public:
    // Two nominals closer than this are one standard; a nominal below it is the zero
    // standard.
    static constexpr float kNominalTolerance = 0.00001f;
    // What the calibration file and the unit memory hold at most.
    static constexpr int kMaxBlob = 512;
    static const char *const kFileName;   // "CaliBox.setting"
    // The shear rates (1/s) a standard's model is read at: a decay is measured from
    // 240 1/s down.
    static constexpr float kLowestShear = 1.0f;
    static constexpr float kHighestShear = 240.0f;

    CCaliBox();
    virtual ~CCaliBox();
    CCaliBox(const CCaliBox &) = delete;
    CCaliBox &operator=(const CCaliBox &) = delete;

    // Standards and their curves. A curve joins the standard of its nominal or starts a
    // new one. false (with the reason in *error) when the curve has no points, when a new
    // standard would not fit into the calibration file, or when the curve leaves too few
    // usable points for a model or gives a model that is not usable (IsUsableModel); a
    // refused curve changes nothing.
    virtual bool AddCurve(const CPointF *points, int n, float nominal, QString *error = nullptr);
    bool AddCurve(const CPointArray &curve, float nominal, QString *error = nullptr)
    {
        return AddCurve(curve.GetData(), curve.GetSize(), nominal, error);
    }
    // Curve k counted over all standards; a standard left without curves goes too.
    virtual void RemoveCurve(int k);
    virtual void RemoveStandard(float nominal);
    // Curve k over all standards, or null; *nominal receives its standard's nominal.
    virtual const CPointArray *GetCurve(int k, float *nominal = nullptr) const;
    virtual int GetCurveCount() const { return m_curveCount; }
    // -1 below the first standard, the count above the last, else the last standard
    // whose nominal is not above x.
    virtual int FindStandard(float x) const;

    int GetStandardCount() const { return static_cast<int>(m_standards.size()); }
    const CViscData &GetStandard(int i) const;
    // For editing a standard's coefficients by hand (kept until its next refit).
    CViscData &GetStandard(int i) { return const_cast<CViscData &>(std::as_const(*this).GetStandard(i)); }
    const CViscData *GetZeroStandard() const { return m_zero; }

    // Decay-rate points (shear rate, decay rate) of a raw curve (time, shear rate).
    virtual void DecayRate(CPointArray &raw, CPointArray &out) const;
    // The Casson line through (1/sqrt(x), sqrt(y)) of (shear rate, viscosity) points:
    // out = (intercept c0, slope c1). No point is filtered.
    virtual void CassonFit(const CPointF *points, int count, float out[2]) const;
    // A raw curve (time, shear rate) into the sample's two model coefficients.
    // noYield: the sample is plasma; options bit 0: apply the shear-range factors.
    virtual void Analyse(const CPointF *points, int count, float out[2], bool noYield,
                         int options) const;
    // The viscosity of a (shear rate, decay rate) point: interpolated between the
    // standards' decay rates at that shear rate, extended beyond both ends. With fewer
    // than 2 standards the decay rate itself. Allocates nothing.
    virtual float Lookup(CPointF point) const;
    virtual void FitDecayPoints(const CPointF *points, int count, float out[2]) const;

    // p0 (high-shear factor), p1 (low-shear factor), p2 (plasma offset).
    virtual void SetParam(int index, float value);
    virtual float GetParam(int index) const;

    // False when the current model needs standards and has fewer than 2, or has a
    // capillary unit whose map is the default or degenerate.
    virtual bool IsCalibrated() const;
    // a + (b - a)(x - c)/(d - c). A degenerate map (c = d) gives no viscosity: NaN.
    virtual float MapCapillary(float x) const;
    bool IsMapDegenerate() const;
    // Point 0 or 1; no bounds checked, the modified flag is the caller's.
    void SetMapNominal(int point, float value) { m_map[point] = value; }
    float GetMapNominal(int point) const { return m_map[point]; }
    void SetMapMeasured(int point, float value) { m_map[2 + point] = value; }
    float GetMapMeasured(int point) const { return m_map[2 + point]; }

    bool IsModified() const { return m_modified; }
    void SetModified(bool modified) { m_modified = modified; }

    // The calibration file: an empty path means "CaliBox.setting" in the save folder.
    // Save replaces the file only once the new one is complete; a failure is shown to the
    // operator and returned as false (with the reason in *error), the old file kept.
    virtual bool Save(const QString &path = QString(), QString *error = nullptr);
    // A missing or unreadable file is silent: false, and the calibration stays as it was.
    virtual bool Load(const QString &path = QString());
    static QString DefaultFile();
    // The file's archive: a 32-bit length (at most 512) and the blob. Throws
    // CArchiveException (or std::invalid_argument for a calibration that cannot be
    // stored); a failed load changes nothing.
    void Serialize(CArchive &ar);

    // The calibration blob. Storing: writes into buffer when length is enough and returns
    // the blob's size either way. Loading: the bytes consumed, -1 for a short or damaged
    // blob (a number that is not finite, nominals that do not rise, a model that is not
    // usable), -2 for a version this program does not know; nothing changes on failure.
    int ExchangeBlob(char *buffer, int length, bool store);
    // The byte form for the unit memory: the blob as stored now (at most 512 bytes, empty
    // when this calibration writes none), and a blob read back (false, calibration kept,
    // the refusal logged).
    QByteArray saveBlob() const override;
    bool loadBlob(const QByteArray &blob) override { return loadBlob(blob, nullptr); }
    bool loadBlob(const QByteArray &blob, QString *error);

    // Whether a standard's model can take part in lookups: at least two coefficients, all
    // finite, and a finite decay rate at every shear rate from kLowestShear to
    // kHighestShear. A calibration is read and a curve taken only with such models.
    static bool IsUsableModel(const CViscData &standard);

protected:
    // A new, empty model for a standard (zero: the zero standard).
    virtual std::unique_ptr<CViscData> NewStandard(bool zero) const;
    // The blob hooks of a subclass; the base writes and reads nothing. A refused blob
    // leaves the reason in *why when it is given.
    virtual int StoreBlob(char *buffer, int length) const;
    virtual int ReadBlob(const char *buffer, int length, QString *why = nullptr);
    // Replaces every standard by models that carry coefficients only.
    void ReplaceStandards(std::vector<std::unique_ptr<CViscData>> standards);
    // Hands the zero standard (or none) to every standard as its zero reference.
    void ShareZeroReference();

    std::vector<std::unique_ptr<CViscData>> m_standards;   // ascending by nominal
    CViscData *m_zero = nullptr;                            // one of m_standards, or null
    int m_curveCount = 0;
    float m_p0 = 1.0f;
    float m_p1 = 1.0f;
    float m_p2 = 0.0f;
    float m_map[4] = {0.0f, 1.0f, 0.0f, 1.0f};   // a, b (nominals), c, d (readings)
    bool m_modified = false;

private:
    // The standard whose nominal lies within kNominalTolerance of x, or -1.
    int matchStandard(float x) const;
    // The standard holding curve k over all standards and the index inside it, or -1.
    int locateCurve(int k, int *inside) const;
    void removeStandardAt(int i);
};
