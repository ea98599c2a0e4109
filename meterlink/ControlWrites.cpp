/*
 * Keeps the last queued control write and any owed read, both keyed by queue place.
 */
#include "meterlink/ControlWrites.h"

namespace ulmar {

void ControlWrites::Queued(int value, Place place)
{
    Pending = true;
    Written = value;
    WrittenAt = place;
}

void ControlWrites::ReadAnswered(Place place)
{
    // Only a read queued after the write confirms it.
    if (place > WrittenAt) Pending = false;
}

bool ControlWrites::ReadDue(Place place)
{
    if (ReadOwedAt == 0 || place < ReadOwedAt) return false;
    ReadOwedAt = 0;
    return true;
}

}  // namespace ulmar
