// A board folder for the fault tests: the operator's files as the programs
// find them, and a snapshot of every file in the folder, so a test can
// assert that nothing the operator owns changed and no stray file was left.
#pragma once

#include <map>
#include <string>

namespace vt::test {

// File name -> its length and a hash of its content, for every file in dir
// (short enough to show in a failed assertion).
using FolderSnapshot = std::map<std::string, std::string>;
FolderSnapshot Snapshot(const std::string& dir);

// The four protocol files, each with two entries of its own (not the
// default entry), so a rewrite or a re-creation shows.
void WriteProtocolFiles(const std::string& dir);

// PROT_S.DAT with n entries, "Entry 1" to "Entry n", for long listings.
void WriteLongList(const std::string& dir, int n);

// USERS with n 1.21 records of patterned bytes.
void WriteUsers(const std::string& dir, int n);

// The paths of the programs under test.
std::string ProteditPath();
std::string SpacePath();
std::string UserconvPath();

}  // namespace vt::test
