#pragma once

#include <QByteArray>

// The calibration as the parameter blocks carry it: an opaque blob that the calibration
// object gives out for saving and takes back after a block with a good CRC was loaded.
class ICaliBlob
{
public:
    virtual ~ICaliBlob() = default;
    // The blob as it is to be stored now (may be longer than a block can hold).
    virtual QByteArray saveBlob() const = 0;
    // Takes a stored blob; returns false when it cannot be used (the calibration stays).
    virtual bool loadBlob(const QByteArray &blob) = 0;
};
