// For tests that catch the program at a known point, in the middle of its
// walk above all: the largest file it takes, a stop at a given call or just
// after the walk's first write, and a check that what the walk left is whole
// records in file order.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tovek::testing_support {

// The start of the kernel's struct ptrace_syscall_info (PTRACE_GET_SYSCALL_INFO),
// which is all the tests read of it; the C library's headers do not all
// declare it.
struct SyscallStop {
  uint8_t op;
  uint8_t pad[3];
  uint32_t arch;
  uint64_t instruction_pointer;
  uint64_t stack_pointer;
  uint64_t number;  // at the entry to a call
  uint64_t args[6];
};
constexpr uint8_t kSyscallEntry = 1;
constexpr uint8_t kSyscallExit = 2;

inline constexpr size_t kWalkRecordLength = 430;
inline constexpr size_t kWalkRecords = 32767;

// 32,767 records of 430 bytes, each beginning "abc" and filled with dots.
std::string LargestFile();

// Starts to follow the program's system calls (with ptrace, so it takes a
// process this one may trace). Called before the key that starts the walk,
// so that no write of the walk can pass unseen.
bool FollowCalls(pid_t pid);

// Where in a call the program is caught.
enum class CallEdge { kEntry, kExit };

// A point in the program's calls: `edge` of a call numbered `number`
// (SYS_write, say) whose first argument is `first_argument`, or any when that
// is negative.
struct CallMark {
  long number;
  long first_argument;
  CallEdge edge;
};
inline CallMark AfterCall(long number) { return CallMark{number, -1, CallEdge::kExit}; }

// After FollowCalls: lets the program run on from call to call until it has
// passed each of `marks`, in that order; there it is stopped with SIGSTOP and
// let go of, so that a test can act while it stands still at a known point
// and let it run on with SIGCONT. False when the program ended first or could
// not be stopped. Caught at an entry, the call itself begins when the program
// is continued.
bool FreezeAtCalls(pid_t pid, const std::vector<CallMark>& marks);

// After FollowCalls: lets the program run on, noting the number of every
// call it enters, until it enters the `occurrence`-th one numbered `last`;
// there it is let go of to run on untraced (a traced program's leak check
// would end it). The numbers in order, `last` included, or up to its end
// when it never came.
std::vector<long> CallsUpTo(pid_t pid, long last, int occurrence = 1);

// After FollowCalls: stops the program with SIGSTOP just after its first
// write to the file has returned, so the walk has rewritten record 2 (its
// "abc" made "xyz") and is caught at its first block; false when the walk
// never began.
bool FreezeInTheWalk(pid_t pid, const std::string& path);

// Every signal whose default action ends a process and that a program may
// catch, but SIGINT, SIGPIPE and SIGXFSZ, which have rules of their own:
// each, sent during a write, must end the run only after a whole record.
struct NamedSignal {
  int number;
  std::string name;  // as the program's lines name it
};
std::vector<NamedSignal> EndingSignals();

// How many records from the second on begin "xyz"; adds a test failure for
// a record that is neither whole original nor wholly edited, or edited after
// an original one.
size_t ReplacedPrefix(const std::string& after);

}  // namespace tovek::testing_support
