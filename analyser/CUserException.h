#pragma once

#include "analyser/CException.h"

// Raised to leave a sequence silently: the handler shows nothing (closed port, cancel).
class CUserException : public CException
{
public:
    QString ErrorMessage() const override { return {}; }
};
