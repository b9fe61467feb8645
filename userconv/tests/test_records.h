// Built user records and files for the userconv tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "user_record.h"

namespace vt::test {

// A 1.21 record whose every byte comes from a generator seeded with seed, so
// a byte that lands at a wrong place shows. Lengths are not fixed up: they
// are whatever the generator gives, often above the capacity.
UserRecord121 PatternRecord(std::uint32_t seed);

// A pattern record whose every counted string has a length its 1.21 field
// holds (from 0 to the capacity, as the generator gives).
UserRecord121 WellFormedRecord(std::uint32_t seed);

// Sets the counted string at offset to text (length byte and characters).
void SetCountedString(UserRecord121& record, std::size_t offset, std::string_view text);

// count pattern records back to back, as a USERS file.
std::string PatternUsersFile(int count, std::uint32_t seed);

// count well-formed records back to back.
std::string WellFormedUsersFile(int count, std::uint32_t seed);

// What USERSNEW must hold for users: record by record through one
// NewRecord buffer that starts all zero. A trailing partial record is
// ignored.
std::string ExpectedUsersNew(std::string_view users);

}  // namespace vt::test
