#pragma once

#include "model/CHemraRecordset.h"
#include "model/DeliveredDatabases.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <vector>

// The delivered Data.mdb in the test's program folder, opened as the main database, with
// every announced record id collected.
class RecordFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        DeliveredDatabases::CreateMissing(TestEnv::programFolder());
        data.Open(TestEnv::programFolder() + "Data.mdb");
        CHemraRecordset::SetMainDatabase(&data);
        CHemraRecordset::SetRecordSavedSink([this](int id) { posted.push_back(id); });
    }
    void TearDown() override
    {
        CHemraRecordset::SetRecordSavedSink(nullptr);
        CHemraRecordset::SetMainDatabase(nullptr);
    }

    // Adds a TestData row with the given values and returns its TestDataID.
    int addRecord(const QList<std::pair<QString, DaoValue>> &values)
    {
        CHemraRecordset rs;
        rs.Open();
        rs.AddNew();
        for (const auto &[name, value] : values)
            rs.SetFieldValue(name, value);
        rs.Update();
        return int(rs.GetLastModifiedBookmark());
    }

    Database data;
    std::vector<int> posted;
};
