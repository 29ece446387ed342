#pragma once

#include "analyser/BusOptions.h"
#include "model/CHemraRecordset.h"

#include <QDate>
#include <memory>

// What the document needs of the application: the records of a day (made with the current
// operator as tester) and the run's simulation switch and bus options. The application fills it.
class IDocumentHost
{
public:
    virtual ~IDocumentHost() = default;
    // See TestRecords::GetTestRecord and TestRecords::GetNextSerialOfDay.
    virtual std::unique_ptr<CHemraRecordset> GetTestRecord(int serial, QDate date, bool create) = 0;
    virtual int GetNextSerialOfDay(QDate date) = 0;
    // The database of those records: a stored result is one transaction of it.
    virtual Database *ResultsDatabase() const { return CHemraRecordset::MainDatabase(); }
    // "/Sim": the simulated analyser.
    virtual bool IsSimulated() const = 0;
    // The switches and save folder the command set is made with.
    virtual BusOptions GetBusOptions() const
    {
        BusOptions options;
        options.bSim = IsSimulated();
        return options;
    }
};
