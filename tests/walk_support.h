// For tests that catch the program in the middle of its walk: the largest
// file it takes, a wait for the walk to reach a record, and a check that
// what the walk left is whole records in file order.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace tovek::testing_support {

inline constexpr size_t kWalkRecordLength = 430;
inline constexpr size_t kWalkRecords = 32767;

// 32,767 records of 430 bytes, each beginning "abc" and filled with dots.
std::string LargestFile();

// Starts to follow the program's system calls (with ptrace, so it takes a
// process this one may trace). Called before the key that starts the walk,
// so that no write of the walk can pass unseen.
bool FollowCalls(pid_t pid);

// After FollowCalls: stops the program with SIGSTOP just after its first
// write to the file has returned, so the walk has rewritten record 2 (its
// "abc" made "xyz") and is caught at its first block; false when the walk
// never began.
bool FreezeInTheWalk(pid_t pid, const std::string& path);

// After FollowCalls: lets the program run on until a call of each of
// `calls` (SYS_ numbers) has returned, in that order, then stops it with
// SIGSTOP and lets it go; false when it ended first or could not be stopped.
bool FreezeAfterCalls(pid_t pid, const std::vector<long>& calls);

// How many records from the second on begin "xyz"; adds a test failure for
// a record that is neither whole original nor wholly edited, or edited after
// an original one.
size_t ReplacedPrefix(const std::string& after);

}  // namespace tovek::testing_support
