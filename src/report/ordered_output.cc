#include "report/ordered_output.h"

#include <utility>

namespace tovek {

OrderedOutput::OrderedOutput(ScriptOutput& output, ErrorLines& errors, size_t files)
    : output_(output), errors_(errors), held_(files) {}

void OrderedOutput::Output(size_t index, std::string_view bytes) { Hold(index, false, bytes); }

void OrderedOutput::Error(size_t index, std::string_view line) { Hold(index, true, line); }

void OrderedOutput::Hold(size_t index, bool error, std::string_view bytes) {
  std::unique_lock lock(mutex_);
  Held& held = held_[index];
  // Lines in the same stream join one piece: one write for many lines.
  if (!error && !held.pieces.empty() && !held.pieces.back().error) {
    held.pieces.back().bytes += bytes;
  } else {
    held.pieces.push_back({error, std::string(bytes)});
  }
  held.bytes += bytes.size();
  if (index == printing_) printable_.notify_one();
  // Only the file first in line is drained, and it never waits on a later
  // one: no wait here can close a circle.
  drained_.wait(lock, [&] { return held.bytes <= kHeldBytes; });
}

void OrderedOutput::Done(size_t index) {
  const std::lock_guard lock(mutex_);
  held_[index].done = true;
  if (index == printing_) printable_.notify_one();
}

void OrderedOutput::Print(size_t index) {
  std::unique_lock lock(mutex_);
  printing_ = index;
  Held& held = held_[index];
  for (;;) {
    printable_.wait(lock, [&] { return held.done || !held.pieces.empty(); });
    std::vector<Piece> pieces = std::exchange(held.pieces, {});
    held.bytes = 0;
    const bool done = held.done;
    drained_.notify_all();
    lock.unlock();
    for (const Piece& piece : pieces) {
      if (piece.error) {
        errors_.WriteLine(piece.bytes);
      } else {
        output_.Write(piece.bytes);
      }
    }
    if (done) break;
    lock.lock();
  }
  // Nothing of a printed file is kept.
  const std::lock_guard again(mutex_);
  held = Held{};
  held.done = true;
}

}  // namespace tovek
