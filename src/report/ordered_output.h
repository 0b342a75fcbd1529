// The lines of a run whose files are edited by several workers at once,
// printed as a run over one file at a time prints them: each file's lines
// on standard output and standard error, in the order the files were
// given. A worker's lines wait in memory until its file is first in line;
// past kHeldBytes they are let out only as fast as they are printed, so
// memory stays bounded whatever a file holds.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "failure/error_lines.h"
#include "report/script_output.h"

namespace tovek {

class OrderedOutput {
 public:
  // A worker's lines, held at most this long before it waits for its turn.
  static constexpr size_t kHeldBytes = 1024 * 1024;

  OrderedOutput(ScriptOutput& output, ErrorLines& errors, size_t files);

  // The worker's side: the lines of file `index`, and its end.
  void Output(size_t index, std::string_view bytes);
  void Error(size_t index, std::string_view line);
  void Done(size_t index);

  // The main thread's side: prints file `index`'s lines as they come and
  // returns once the file is done. `index` counts up from 0 by one.
  void Print(size_t index);

 private:
  struct Piece {
    bool error = false;
    std::string bytes;
  };
  struct Held {
    std::vector<Piece> pieces;
    size_t bytes = 0;
    bool done = false;
  };
  void Hold(size_t index, bool error, std::string_view bytes);

  ScriptOutput& output_;
  ErrorLines& errors_;
  std::mutex mutex_;
  // The printer waits on the first, the workers on the second.
  std::condition_variable printable_;
  std::condition_variable drained_;
  std::vector<Held> held_;
  size_t printing_ = 0;
};

// One file's two streams, for the worker that edits it.
class HeldFileLines : public ScriptOutput, public ErrorLines {
 public:
  HeldFileLines(OrderedOutput& order, size_t index) : order_(order), index_(index) {}
  int Write(std::string_view bytes) override {
    order_.Output(index_, bytes);
    return 0;
  }
  void WriteLine(std::string_view line) override { order_.Error(index_, line); }

 private:
  OrderedOutput& order_;
  size_t index_;
};

}  // namespace tovek
