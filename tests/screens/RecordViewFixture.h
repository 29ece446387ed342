#pragma once

#include "ScreenFixture.h"

#include "model/AppSettings.h"
#include "model/CHemraRecordset.h"
#include "model/CViscDataTesmar.h"
#include "model/NormalRange.h"
#include "platform/CSettingsStore.h"

#include <QCoreApplication>
#include <QtEndian>

// The screens' host with the delivered Library.mdb, and prints and downloads recorded.
struct RecordViewHost : TestScreenHost
{
    Database *library = nullptr;
    QList<int> printed;                         // TestDataIDs
    QList<int> downloads;                       // TestDataIDs
    std::function<bool(int)> download;          // the plug-ins' answer

    Database *LibraryDatabase() const override { return library; }
    int PrintRecords(CHemraRecordset *record, bool) override
    {
        printed << record->GetFieldInt("TestDataID");
        return 1;
    }
    bool DownloadRecord(int id, int) override
    {
        downloads << id;
        return download && download(id);
    }
};

// A document (the test makes one) on the test's Data.mdb
// and Library.mdb, with records made and read back by sample number.
class RecordViewFixture : public ScreenFixture
{
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        library.Open(TestEnv::programFolder() + "Library.mdb");
        host2.records = &host;
        host2.library = &library;
        ScreenHost::Set(&host2);
    }
    void TearDown() override
    {
        ScreenHost::Set(nullptr);
        ScreenFixture::TearDown();
    }

    // Today's record of the serial, made when missing, with the values given.
    std::unique_ptr<CHemraRecordset> makeRecord(int serial, const QList<QPair<QString, DaoValue>> &values = {})
    {
        auto record = host.GetTestRecord(serial, QDate::currentDate(), true);
        record->Edit();
        for (const auto &v : values)
            record->SetFieldValue(v.first, v.second);
        record->Update();
        return record;
    }
    // The Casson model c0, c1 with its Visc rows.
    void setModel(CHemraRecordset &record, float c0, float c1)
    {
        QByteArray bytes;
        CHemraRecordset::AppendFloat(bytes, c0);
        CHemraRecordset::AppendFloat(bytes, c1);
        record.Edit();
        record.SetFieldValue("全血粘度数据", DaoValue(bytes));
        record.Update();
        doc->StoreViscRows(record);
    }
    DaoValue stored(int serial, const QString &field)
    {
        auto record = host.GetTestRecord(serial, QDate::currentDate(), false);
        return record ? record->GetFieldValue(field) : DaoValue(QStringLiteral("<no record>"));
    }
    static void setSetting(const QString &name, int value)
    {
        CSettingsStore(CSettingsStore::kWorkstation).WriteProfileInt(AppSettings::kSettings, name, value);
    }
    // Runs what was posted (the queued record hand-over and edit notice).
    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    Database library;
    RecordViewHost host2;
};
