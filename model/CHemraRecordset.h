#pragma once

#include "platform/DaoException.h"
#include "platform/Recordset.h"

#include <QByteArray>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class CViscDataTesmar;

// Posted to the main frame with the TestDataID of a record that was just written.
constexpr int WM_RECORD_SAVED = 0x50A;

// The workstation's recordset on TestData of Data.mdb, and the base of the Items,
// ShearRate and Visc recordsets. Values are read by column name through typed helpers
// that accept any column type, so TestData may carry any number of item columns.
// Every update announces the record's TestDataID.
class CHemraRecordset : public Recordset
{
public:
    // db null: the workstation's main Data.mdb (SetMainDatabase).
    explicit CHemraRecordset(Database *db = nullptr);

    static void SetMainDatabase(Database *db);
    static Database *MainDatabase();
    // Receives the TestDataID of every update: the application posts it to its main
    // window as WM_RECORD_SAVED (wParam the id). Set before any worker starts.
    static void SetRecordSavedSink(std::function<void(int testDataId)> sink);

    QString GetDefaultSQL() const override { return QStringLiteral("[TestData]"); }

    // The display text of the value (VariantToText); a 0 in "年龄" reads as empty.
    QString GetFieldText(const QString &name) const;
    // Integer types give their value (Boolean True -1), single and double add 0.5 and
    // truncate toward zero, text is read as a float and truncated; anything else 0.
    int GetFieldInt(const QString &name) const;
    // Integer types converted, single as is, double rounded to single, text read as a
    // float; anything else 0.
    float GetFieldFloat(const QString &name) const;
    bool IsNumericField(const QString &name) const;
    // A byte-array value whole; anything else (Null included) gives no bytes.
    QByteArray GetFieldBytes(const QString &name) const;

    // Points are stored 8 bytes each, x then y as little-endian 32-bit floats. The
    // container is any list of points with float x and y (clear, push_back, iteration).
    template <class Points>
    void GetFieldPoints(const QString &name, Points &points) const
    {
        const QByteArray bytes = GetFieldBytes(name);
        points.clear();
        for (qsizetype i = 0; i + 8 <= bytes.size(); i += 8) {
            typename Points::value_type p{};
            p.x = FloatAt(bytes, i);
            p.y = FloatAt(bytes, i + 4);
            points.push_back(p);
        }
    }
    template <class Points>
    void SetFieldPoints(const QString &name, const Points &points)
    {
        QByteArray bytes;
        for (const auto &p : points) {
            AppendFloat(bytes, p.x);
            AppendFloat(bytes, p.y);
        }
        SetFieldValue(name, DaoValue(bytes));
    }

    // Deletes the Visc rows of the current record.
    void DeleteViscRows();
    // The whole-blood Casson coefficients c0, c1 of "全血粘度数据"; none unless it holds
    // exactly 8 bytes or when it cannot be read.
    std::optional<std::array<float, 2>> LoadWholeBloodCoefficients() const;
    // The whole-blood Casson model of the record, or null (see LoadWholeBloodCoefficients).
    std::unique_ptr<CViscDataTesmar> LoadWholeBloodModel() const;

    // Derives the hemorheology indices of the current row from its haematocrit, ESR,
    // plasma and whole-blood viscosities and writes them into the row (DerivedIndices.cpp).
    // An index whose inputs are missing keeps its previous value.
    void ComputeDerivedIndices();
    // -1 below, 1 above, 0 in range or not comparable: the item's value of the current row
    // against the item's normal range for the record's sex (AnalysisText.cpp).
    // compareZero: a zero value is compared too (CompareWithRange).
    int CompareWithNormal(const QString &name, bool compareZero = false) const;
    // The analysis text of the current row (AnalysisText.cpp), from the shared phrases.
    QString BuildAnalysisText() const;
    // The same from the given ten phrases.
    QString BuildAnalysisText(const QStringList &phrases, bool compareZero) const;

    // The base update, then the record's TestDataID is announced (after the commit when a
    // transaction runs); the announcement never raises. After an add-new it is the id of the
    // row current before (none when there was none): a new row is announced by its first edit.
    void Update() override;

    // Values a write left out while the record was stored without them (an operator's name
    // its column cannot hold): whoever made the record takes them and tells the operator.
    void NoteNotStored(const DaoException &e) { m_notStored.push_back(e); }
    std::vector<DaoException> TakeNotStored() { return std::exchange(m_notStored, {}); }

    static float FloatAt(const QByteArray &bytes, qsizetype offset);
    static void AppendFloat(QByteArray &bytes, float value);

private:
    std::vector<DaoException> m_notStored;
};
