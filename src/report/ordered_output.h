// The lines of a run whose files are edited by several workers at once,
// printed as a run over one file at a time prints them: each file's lines
// on standard output and standard error, in the order the files were
// given. A worker keeps its file's lines to itself until the file is done,
// then hands them over; whichever worker finds the first file in line done
// prints it, and every done file after it, so no thread waits for another
// in the common case. A file's lines past kHeldBytes wait, with their
// worker, until the file is first in line, and are then printed at once;
// so do a done file's lines where the done files waiting for their turn
// would hold more than kHeldBytes together. Memory stays bounded whatever
// the files hold: kHeldBytes for each worker, and kHeldBytes more.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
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

  struct Piece {
    bool error = false;
    std::string bytes;
  };

  OrderedOutput(ScriptOutput& output, ErrorLines& errors, size_t files);

  // The worker's side. The lines of file `index` held past the bound:
  // returns once they are printed, the file first in line by then.
  void Spill(size_t index, std::vector<Piece> pieces);
  // File `index` is done, with the rest of its lines; they are printed now
  // if it is first in line, or by the worker that makes it so.
  void Done(size_t index, std::vector<Piece> pieces);

 private:
  struct Slot {
    std::vector<Piece> pieces;
    size_t bytes = 0;
    std::atomic<bool> done{false};
  };
  // Takes the printer's part when no other worker has it, and prints every
  // done file from the first in line on.
  void Drain();
  void Write(const std::vector<Piece>& pieces);

  ScriptOutput& output_;
  ErrorLines& errors_;
  std::unique_ptr<Slot[]> slots_;
  size_t files_;
  // The first file not yet printed whole; only the printer moves it.
  std::atomic<size_t> printing_{0};
  // Held by the one worker printing.
  std::atomic<bool> printer_{false};
  // The lines of the done files not yet printed.
  std::atomic<size_t> waiting_bytes_{0};
};

// One file's two streams, for the worker that edits it: the lines are kept
// here, in order, until the file is done.
class HeldFileLines : public ScriptOutput, public ErrorLines {
 public:
  HeldFileLines(OrderedOutput& order, size_t index) : order_(order), index_(index) {}
  int Write(std::string_view bytes) override {
    Hold(false, bytes);
    return 0;
  }
  void WriteLine(std::string_view line) override { Hold(true, line); }
  // The file is done: its lines go to be printed.
  void Finish() { order_.Done(index_, std::move(pieces_)); }

 private:
  void Hold(bool error, std::string_view bytes);

  OrderedOutput& order_;
  size_t index_;
  std::vector<OrderedOutput::Piece> pieces_;
  size_t bytes_ = 0;
};

}  // namespace tovek
