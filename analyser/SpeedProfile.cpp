/*
 * Both directions use the same offsets and must change together: with at = 10, minimum starts at
 * byte 10, maximum at 12 and step at 14.
 */
#include "analyser/SpeedProfile.h"

#include "analyser/LeBytes.h"

SpeedProfile SpeedProfile::read(const QByteArray &block, int at)
{
    return {LeBytes::u16(block, at), LeBytes::u16(block, at + 2), LeBytes::u8(block, at + 4)};
}

void SpeedProfile::write(QByteArray &block, int at) const
{
    LeBytes::setU16(block, at, minimum);
    LeBytes::setU16(block, at + 2, maximum);
    LeBytes::setU8(block, at + 4, step);
}
