#pragma once

#include "analyser/CException.h"

// A plain text failure of the bus connection.
class CStringException : public CException
{
public:
    explicit CStringException(QString text) : m_text(std::move(text)) {}
    QString ErrorMessage() const override { return m_text; }

private:
    QString m_text;
};

[[noreturn]] void ThrowStringException(const QString &text);
