#pragma once

// The batch test entry (dialog 138, "批量输入"): the caller fills the members, runs it and
// reads them back after IDOK.
class IGroupInputDlg
{
public:
    virtual ~IGroupInputDlg() = default;
    // IDOK or IDCANCEL.
    virtual int DoModal() = 0;

    int nFirstHole = 1;      // first position, 1-based
    int nLastHole = 1;       // last position, 1-based
    int nKind = 0;           // 0 whole blood, 1 plasma
    int nFirstSerial = 0;    // first sample number
    int nLastSerial = 0;     // shown: first number + |last position - first position|
};
