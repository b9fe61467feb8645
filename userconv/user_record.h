// The two layouts of a user record: release 1.21 (file USERS, 794 bytes) and
// release 1.25 (file USERSNEW, 797 bytes). Fields follow one another with no
// gaps; every field is a byte or an array of bytes, so the structs have no
// padding and their bytes are the file's bytes. Integers are stored low byte
// first and are moved as bytes, never interpreted. A counted string of
// capacity N is N + 1 bytes: the length, then the characters.
//
// Fields are named by kind and position; the same name is the same field in
// both layouts. From long1 on, every field of the 1.25 layout lies 2 bytes
// further on, because text8 grows from capacity 10 to 12.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vt {

inline constexpr int kUserRecord121Size = 794;
inline constexpr int kUserRecord125Size = 797;

// Release 1.21; the number after each field is its offset.
// clang-format off
struct UserRecord121 {
  std::uint8_t text1[31];           //   0  counted string, capacity 30
  std::uint8_t text2[31];           //  31  capacity 30
  std::uint8_t text3[31];           //  62  capacity 30
  std::uint8_t text4[81];           //  93  capacity 80
  std::uint8_t text5[81];           // 174  capacity 80
  std::uint8_t text6[81];           // 255  capacity 80
  std::uint8_t text7[16];           // 336  capacity 15
  std::uint8_t text8[11];           // 352  capacity 10
  std::uint8_t long1[4];            // 363  32-bit integer
  std::uint8_t word1[2];            // 367  16-bit integer
  std::uint8_t word2[2];            // 369
  std::uint8_t word3[2];            // 371
  std::uint8_t word4[2];            // 373
  std::uint8_t word5[2];            // 375
  std::uint8_t word6[2];            // 377
  std::uint8_t word7[2];            // 379
  std::uint8_t real1[6];            // 381  6-byte real number
  std::uint8_t block1[10];          // 387  10 bytes moved as one block
  std::uint8_t word8[2];            // 397
  std::uint8_t word9[2];            // 399
  std::uint8_t word10[2];           // 401
  std::uint8_t word11[2];           // 403
  std::uint8_t word12[2];           // 405
  std::uint8_t word_list1[10];      // 407  five 16-bit integers
  std::uint8_t byte1;               // 417
  std::uint8_t byte2;               // 418
  std::uint8_t byte3;               // 419
  std::uint8_t byte4;               // 420
  std::uint8_t byte5;               // 421
  std::uint8_t byte6;               // 422
  std::uint8_t byte7;               // 423
  std::uint8_t byte8;               // 424  unsigned 8-bit integer
  std::uint8_t byte9;               // 425
  std::uint8_t word13[2];           // 426
  std::uint8_t word14[2];           // 428
  std::uint8_t word15[2];           // 430
  std::uint8_t word16[2];           // 432
  std::uint8_t word17[2];           // 434
  std::uint8_t long2[4];            // 436
  std::uint8_t long3[4];            // 440
  std::uint8_t word18[2];           // 444
  std::uint8_t word19[2];           // 446
  std::uint8_t word20[2];           // 448
  std::uint8_t byte10;              // 450
  std::uint8_t byte11;              // 451
  std::uint8_t byte12;              // 452
  std::uint8_t byte13;              // 453
  std::uint8_t byte14;              // 454
  std::uint8_t set1[3];             // 455  bit set, members 0..23: bit m%8 of byte m/8
  std::uint8_t set2[32];            // 458  bit set, members 0..255
  std::uint8_t set3[32];            // 490
  std::uint8_t set4[32];            // 522
  std::uint8_t word21[2];           // 554
  std::uint8_t word_table1[210];    // 556  21 rows of five 16-bit integers
  std::uint8_t byte_list1[6];       // 766
  std::uint8_t word22[2];           // 772
  std::uint8_t word23[2];           // 774
  std::uint8_t block2[2];           // 776
  std::uint8_t word24[2];           // 778
  std::uint8_t word25[2];           // 780
  std::uint8_t block3[1];           // 782
  std::uint8_t byte_list2[5];       // 783
  std::uint8_t block4[6];           // 788  not in the 1.25 layout
};
// clang-format on

// Release 1.25; the number after each field is its offset.
// clang-format off
struct UserRecord125 {
  std::uint8_t text1[31];           //   0  counted string, capacity 30
  std::uint8_t text2[31];           //  31  capacity 30
  std::uint8_t text3[31];           //  62  capacity 30
  std::uint8_t text4[81];           //  93  capacity 80
  std::uint8_t text5[81];           // 174  capacity 80
  std::uint8_t text6[81];           // 255  capacity 80
  std::uint8_t text7[16];           // 336  capacity 15
  std::uint8_t text8[13];           // 352  capacity 12
  std::uint8_t long1[4];            // 365  32-bit integer
  std::uint8_t word1[2];            // 369  16-bit integer
  std::uint8_t word2[2];            // 371
  std::uint8_t word3[2];            // 373
  std::uint8_t word4[2];            // 375
  std::uint8_t word5[2];            // 377
  std::uint8_t word6[2];            // 379
  std::uint8_t word7[2];            // 381
  std::uint8_t real1[6];            // 383  6-byte real number
  std::uint8_t block1[10];          // 389  10 bytes moved as one block
  std::uint8_t word8[2];            // 399
  std::uint8_t word9[2];            // 401
  std::uint8_t word10[2];           // 403
  std::uint8_t word11[2];           // 405
  std::uint8_t word12[2];           // 407
  std::uint8_t word_list1[10];      // 409  five 16-bit integers
  std::uint8_t byte1;               // 419
  std::uint8_t byte2;               // 420
  std::uint8_t byte3;               // 421
  std::uint8_t byte4;               // 422
  std::uint8_t byte5;               // 423
  std::uint8_t byte6;               // 424
  std::uint8_t byte7;               // 425
  std::uint8_t byte8;               // 426  unsigned; 0 or at least 16 once converted
  std::uint8_t byte9;               // 427
  std::uint8_t word13[2];           // 428
  std::uint8_t word14[2];           // 430
  std::uint8_t word15[2];           // 432
  std::uint8_t word16[2];           // 434
  std::uint8_t word17[2];           // 436
  std::uint8_t long2[4];            // 438
  std::uint8_t long3[4];            // 442
  std::uint8_t word18[2];           // 446
  std::uint8_t word19[2];           // 448
  std::uint8_t word20[2];           // 450
  std::uint8_t byte10;              // 452
  std::uint8_t byte11;              // 453
  std::uint8_t byte12;              // 454
  std::uint8_t byte13;              // 455
  std::uint8_t byte14;              // 456
  std::uint8_t set1[3];             // 457  bit set, members 0..23: bit m%8 of byte m/8
  std::uint8_t set2[32];            // 460  bit set, members 0..255
  std::uint8_t set3[32];            // 492
  std::uint8_t set4[32];            // 524
  std::uint8_t word21[2];           // 556
  std::uint8_t word_table1[210];    // 558  21 rows of five 16-bit integers
  std::uint8_t byte_list1[6];       // 768
  std::uint8_t word22[2];           // 774
  std::uint8_t word23[2];           // 776
  std::uint8_t block2[2];           // 778  never written by the conversion
  std::uint8_t word24[2];           // 780
  std::uint8_t word25[2];           // 782
  std::uint8_t block3[1];           // 784  never written by the conversion
  std::uint8_t byte_list2[5];       // 785
  std::uint8_t block5[7];           // 790  not in the 1.21 layout; zero once converted
};
// clang-format on

static_assert(sizeof(UserRecord121) == kUserRecord121Size);
static_assert(sizeof(UserRecord125) == kUserRecord125Size);
static_assert(offsetof(UserRecord121, text1) == 0 && offsetof(UserRecord125, text1) == 0);
static_assert(offsetof(UserRecord121, text2) == 31 && offsetof(UserRecord125, text2) == 31);
static_assert(offsetof(UserRecord121, text3) == 62 && offsetof(UserRecord125, text3) == 62);
static_assert(offsetof(UserRecord121, text4) == 93 && offsetof(UserRecord125, text4) == 93);
static_assert(offsetof(UserRecord121, text5) == 174 && offsetof(UserRecord125, text5) == 174);
static_assert(offsetof(UserRecord121, text6) == 255 && offsetof(UserRecord125, text6) == 255);
static_assert(offsetof(UserRecord121, text7) == 336 && offsetof(UserRecord125, text7) == 336);
static_assert(offsetof(UserRecord121, text8) == 352 && offsetof(UserRecord125, text8) == 352);
static_assert(offsetof(UserRecord121, long1) == 363 && offsetof(UserRecord125, long1) == 365);
static_assert(offsetof(UserRecord121, word1) == 367 && offsetof(UserRecord125, word1) == 369);
static_assert(offsetof(UserRecord121, word2) == 369 && offsetof(UserRecord125, word2) == 371);
static_assert(offsetof(UserRecord121, word3) == 371 && offsetof(UserRecord125, word3) == 373);
static_assert(offsetof(UserRecord121, word4) == 373 && offsetof(UserRecord125, word4) == 375);
static_assert(offsetof(UserRecord121, word5) == 375 && offsetof(UserRecord125, word5) == 377);
static_assert(offsetof(UserRecord121, word6) == 377 && offsetof(UserRecord125, word6) == 379);
static_assert(offsetof(UserRecord121, word7) == 379 && offsetof(UserRecord125, word7) == 381);
static_assert(offsetof(UserRecord121, real1) == 381 && offsetof(UserRecord125, real1) == 383);
static_assert(offsetof(UserRecord121, block1) == 387 && offsetof(UserRecord125, block1) == 389);
static_assert(offsetof(UserRecord121, word8) == 397 && offsetof(UserRecord125, word8) == 399);
static_assert(offsetof(UserRecord121, word9) == 399 && offsetof(UserRecord125, word9) == 401);
static_assert(offsetof(UserRecord121, word10) == 401 && offsetof(UserRecord125, word10) == 403);
static_assert(offsetof(UserRecord121, word11) == 403 && offsetof(UserRecord125, word11) == 405);
static_assert(offsetof(UserRecord121, word12) == 405 && offsetof(UserRecord125, word12) == 407);
static_assert(offsetof(UserRecord121, word_list1) == 407 &&
              offsetof(UserRecord125, word_list1) == 409);
static_assert(offsetof(UserRecord121, byte1) == 417 && offsetof(UserRecord125, byte1) == 419);
static_assert(offsetof(UserRecord121, byte2) == 418 && offsetof(UserRecord125, byte2) == 420);
static_assert(offsetof(UserRecord121, byte3) == 419 && offsetof(UserRecord125, byte3) == 421);
static_assert(offsetof(UserRecord121, byte4) == 420 && offsetof(UserRecord125, byte4) == 422);
static_assert(offsetof(UserRecord121, byte5) == 421 && offsetof(UserRecord125, byte5) == 423);
static_assert(offsetof(UserRecord121, byte6) == 422 && offsetof(UserRecord125, byte6) == 424);
static_assert(offsetof(UserRecord121, byte7) == 423 && offsetof(UserRecord125, byte7) == 425);
static_assert(offsetof(UserRecord121, byte8) == 424 && offsetof(UserRecord125, byte8) == 426);
static_assert(offsetof(UserRecord121, byte9) == 425 && offsetof(UserRecord125, byte9) == 427);
static_assert(offsetof(UserRecord121, word13) == 426 && offsetof(UserRecord125, word13) == 428);
static_assert(offsetof(UserRecord121, word14) == 428 && offsetof(UserRecord125, word14) == 430);
static_assert(offsetof(UserRecord121, word15) == 430 && offsetof(UserRecord125, word15) == 432);
static_assert(offsetof(UserRecord121, word16) == 432 && offsetof(UserRecord125, word16) == 434);
static_assert(offsetof(UserRecord121, word17) == 434 && offsetof(UserRecord125, word17) == 436);
static_assert(offsetof(UserRecord121, long2) == 436 && offsetof(UserRecord125, long2) == 438);
static_assert(offsetof(UserRecord121, long3) == 440 && offsetof(UserRecord125, long3) == 442);
static_assert(offsetof(UserRecord121, word18) == 444 && offsetof(UserRecord125, word18) == 446);
static_assert(offsetof(UserRecord121, word19) == 446 && offsetof(UserRecord125, word19) == 448);
static_assert(offsetof(UserRecord121, word20) == 448 && offsetof(UserRecord125, word20) == 450);
static_assert(offsetof(UserRecord121, byte10) == 450 && offsetof(UserRecord125, byte10) == 452);
static_assert(offsetof(UserRecord121, byte11) == 451 && offsetof(UserRecord125, byte11) == 453);
static_assert(offsetof(UserRecord121, byte12) == 452 && offsetof(UserRecord125, byte12) == 454);
static_assert(offsetof(UserRecord121, byte13) == 453 && offsetof(UserRecord125, byte13) == 455);
static_assert(offsetof(UserRecord121, byte14) == 454 && offsetof(UserRecord125, byte14) == 456);
static_assert(offsetof(UserRecord121, set1) == 455 && offsetof(UserRecord125, set1) == 457);
static_assert(offsetof(UserRecord121, set2) == 458 && offsetof(UserRecord125, set2) == 460);
static_assert(offsetof(UserRecord121, set3) == 490 && offsetof(UserRecord125, set3) == 492);
static_assert(offsetof(UserRecord121, set4) == 522 && offsetof(UserRecord125, set4) == 524);
static_assert(offsetof(UserRecord121, word21) == 554 && offsetof(UserRecord125, word21) == 556);
static_assert(offsetof(UserRecord121, word_table1) == 556 &&
              offsetof(UserRecord125, word_table1) == 558);
static_assert(offsetof(UserRecord121, byte_list1) == 766 &&
              offsetof(UserRecord125, byte_list1) == 768);
static_assert(offsetof(UserRecord121, word22) == 772 && offsetof(UserRecord125, word22) == 774);
static_assert(offsetof(UserRecord121, word23) == 774 && offsetof(UserRecord125, word23) == 776);
static_assert(offsetof(UserRecord121, block2) == 776 && offsetof(UserRecord125, block2) == 778);
static_assert(offsetof(UserRecord121, word24) == 778 && offsetof(UserRecord125, word24) == 780);
static_assert(offsetof(UserRecord121, word25) == 780 && offsetof(UserRecord125, word25) == 782);
static_assert(offsetof(UserRecord121, block3) == 782 && offsetof(UserRecord125, block3) == 784);
static_assert(offsetof(UserRecord121, byte_list2) == 783 &&
              offsetof(UserRecord125, byte_list2) == 785);
static_assert(offsetof(UserRecord121, block4) == 788);
static_assert(offsetof(UserRecord125, block5) == 790);

// The record's bytes as they lie in the file.
inline const std::uint8_t* RecordBytes(const UserRecord121& r) {
  return reinterpret_cast<const std::uint8_t*>(&r);
}
inline std::uint8_t* RecordBytes(UserRecord121& r) { return reinterpret_cast<std::uint8_t*>(&r); }
inline const std::uint8_t* RecordBytes(const UserRecord125& r) {
  return reinterpret_cast<const std::uint8_t*>(&r);
}
inline std::uint8_t* RecordBytes(UserRecord125& r) { return reinterpret_cast<std::uint8_t*>(&r); }

}  // namespace vt
