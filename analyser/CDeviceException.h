#pragma once

#include "analyser/CCommandResult.h"
#include "analyser/CException.h"

// A unit command that still fails after its tries; the message explains the result.
class CDeviceException : public CException
{
public:
    explicit CDeviceException(CCommandResult result) : m_result(std::move(result)) {}

    CCommandResult GetResult() const { return m_result; }
    QString ErrorMessage() const override { return FormatCommandResult(m_result); }

protected:
    unsigned HelpContext() const override { return unsigned(m_result.nCode); }

private:
    CCommandResult m_result;
};

[[noreturn]] void ThrowDeviceException(const CCommandResult &result);
// Raises CDeviceException when the result has any bit of CommandErrorMask.
void ThrowIfFailed(const CCommandResult &result);
