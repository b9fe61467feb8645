/*
 * Picks the record size by divisibility: 3985 bytes are five records of 797, or with force five of
 * 794 and 15 bytes over.
 */
#include "users_layout.h"

#include "user_record.h"

namespace vt {

UsersShape ShapeOfUsers(std::int64_t length, bool force) {
  if (!force && length % kUserRecord125Size == 0 && length % kUserRecord121Size != 0) {
    return {UsersLayout::kRelease125, length / kUserRecord125Size, 0};
  }
  return {UsersLayout::kRelease121, length / kUserRecord121Size, length % kUserRecord121Size};
}

}  // namespace vt
