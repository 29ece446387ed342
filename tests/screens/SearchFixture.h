/*
 * Gives the search and statistics tests a data file they can fill and a host that answers from
 * plain fields and logs what it is asked. A test sets fields such as guest or allowDelete, runs a
 * screen's command, then reads printed, uploads or exported. Records go in through addRecord,
 * whose returned id links the rows of addVisc to them, and count reads the database back past the
 * screens.
 */
#pragma once

#include "screens/CQueryResultView.h"
#include "ScreenFixture.h"

#include <QDate>
#include <QList>

// A screen fixture with records in Data.mdb and a host that records what the search
// screens ask of the application.
struct SearchHost : TestScreenHost
{
    QString name = QStringLiteral("张医生");
    int level = 1;
    bool guest = false;
    bool allowDelete = true;
    bool uploaders = true;
    QList<int> printed;          // "序号" of each page, in order
    QList<QList<int>> uploads;
    QStringList exported;
    QString repeatability;
    // Empty by default, so CreateCentralView gives nullptr until a test sets it.
    std::function<QWidget *(const QString &, int)> central;

    QWidget *CreateCentralView(const QString &className, int id) override
    {
        return central ? central(className, id) : nullptr;
    }
    QString OperatorName() const override { return name; }
    int OperatorLevel() const override { return level; }
    bool IsGuest() const override { return guest; }
    bool AllowDelete() const override { return allowDelete; }
    int PrintRecordList(CHemraRecordset *recordset, const PrintAdvance &advance) override
    {
        int pages = 0;
        // Logs the current record before it asks advance for the next, so an empty advance still
        // gives one page.
        do {
            printed << recordset->GetFieldInt(QStringLiteral("序号"));
            ++pages;
        } while (advance && advance(recordset));
        return pages;
    }
    int PrintRecords(CHemraRecordset *recordset, bool currentOnly) override
    {
        EXPECT_TRUE(currentOnly);
        printed << recordset->GetFieldInt(QStringLiteral("序号"));
        return 1;
    }
    bool ExportRecord(CHemraRecordset *record, const QString &path) override
    {
        exported << path + u'#' + record->GetFieldText(QStringLiteral("序号"));
        return true;
    }
    bool CanUpload() const override { return uploaders; }
    int UploadRecords(const QList<int> &ids) override
    {
        uploads << ids;
        return 1;
    }
    void ShowRepeatability(const QList<std::array<float, 2>> &, const QString &text) override { repeatability = text; }
};

class SearchFixture : public ScreenFixture
{
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        // Set after the base set-up and before makeDoc, so this host is in force for the document
        // and the test body.
        ScreenHost::Set(&search);
        search.records = &host;
        makeDoc("Bexan", false);
    }

    // A TestData row; its id.
    int addRecord(int serial, QDate day, const QString &name, bool male = true,
                  const QList<QPair<QString, DaoValue>> &more = {})
    {
        QString columns = QStringLiteral("序号, 日期, 姓名, 性别");
        QString marks = QStringLiteral("?, ?, ?, ?");
        QList<DaoValue> values{DaoValue(serial), DaoValue(day), DaoValue(name), DaoValue(male)};
        for (const auto &[column, value] : more) {
            // Columns, marks and values must grow together, because values are bound by position.
            // Names are spliced into the SQL, the values are not.
            columns += QStringLiteral(", \"%1\"").arg(column);
            marks += QStringLiteral(", ?");
            values << value;
        }
        data.Execute(QStringLiteral("INSERT INTO TestData (%1) VALUES (%2)").arg(columns, marks), values);
        return int(data.LastInsertRowId());
    }
    void addVisc(int id, float rate, float visc)
    {
        data.Execute(QStringLiteral("INSERT INTO Visc (TestDataID, ShearRate, Visc) VALUES (?, ?, ?)"),
                     {DaoValue(id), DaoValue(rate), DaoValue(visc)});
    }
    // Returns the first column of the first row as an int, so it also serves to look up a single
    // field.
    int count(const QString &sql)
    {
        Recordset rs(&data);
        rs.Open(Recordset::dbOpenSnapshot, sql);
        return int(rs.GetFieldValue(0).toInt64());
    }

    SearchHost search;
};
