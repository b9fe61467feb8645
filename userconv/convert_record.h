// The conversion of one user record from the 1.21 layout to the 1.25 layout.
#pragma once

#include "user_record.h"

namespace vt {

// Builds new_record from old_record field by field. Writes every byte of
// new_record except block2, block3 and, in each counted string, the bytes
// after the new length: those keep what new_record held before, so a run
// that converts into one buffer carries them from record to record.
// Counted strings get the 1.25 capacities (30, 30, 30, 80, 80, 80, 15, 12);
// a stored length above the capacity is taken as the capacity. byte8 below
// 16 becomes 0; block5 becomes zero; block4 is not read. Cannot fail.
void ConvertRecord(const UserRecord121& old_record, UserRecord125& new_record);

// The same into a record of its own: the bytes the conversion leaves alone
// are taken from previous, so that a run can convert straight into
// consecutive records of a buffer. REQUIRES: the three records do not
// overlap.
void ConvertRecordAfter(const UserRecord121& old_record, const UserRecord125& previous,
                        UserRecord125& new_record);

}  // namespace vt
