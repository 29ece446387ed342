#pragma once

class CHemraRecordset;

// A view that shows one record handed to it: the result list hands the tabbed record
// editor the query recordset, positioned on the record (null: none).
class CShowRecord
{
public:
    virtual ~CShowRecord() = default;
    virtual void ShowRecord(CHemraRecordset *recordset) = 0;
};
