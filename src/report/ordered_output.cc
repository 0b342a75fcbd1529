#include "report/ordered_output.h"

#include <utility>

namespace tovek {

OrderedOutput::OrderedOutput(ScriptOutput& output, ErrorLines& errors, size_t files)
    : output_(output), errors_(errors), slots_(std::make_unique<Slot[]>(files)), files_(files) {}

void OrderedOutput::Write(const std::vector<Piece>& pieces) {
  for (const Piece& piece : pieces) {
    if (piece.error) {
      errors_.WriteLine(piece.bytes);
    } else {
      output_.Write(piece.bytes);
    }
  }
}

void OrderedOutput::Spill(size_t index, std::vector<Piece> pieces) {
  // The files before it are printed by their workers, or by whichever worker
  // finds them done, none of which waits on this one.
  for (size_t first = printing_.load(std::memory_order_acquire); first != index;
       first = printing_.load(std::memory_order_acquire)) {
    printing_.wait(first, std::memory_order_acquire);
  }
  // First in line but not done: the printer that brought it here stops at
  // it and lets go.
  while (printer_.exchange(true, std::memory_order_acquire)) printer_.wait(true, std::memory_order_relaxed);
  Write(pieces);
  printer_.store(false, std::memory_order_release);
  printer_.notify_all();
}

void OrderedOutput::Done(size_t index, std::vector<Piece> pieces) {
  Slot& slot = slots_[index];
  size_t bytes = 0;
  for (const Piece& piece : pieces) bytes += piece.bytes.size();
  // Past the bound, the lines wait here with their worker instead, and go
  // out as the file comes first.
  if (waiting_bytes_.fetch_add(bytes) + bytes > kHeldBytes && printing_.load() != index) {
    waiting_bytes_.fetch_sub(bytes);
    Spill(index, std::move(pieces));
    pieces.clear();
    bytes = 0;
  }
  slot.bytes = bytes;
  slot.pieces = std::move(pieces);
  // In one order with the printer's letting go and its last look (the
  // default order): either that look sees this file done, or this worker
  // finds the printer's part free.
  slot.done.store(true);
  Drain();
}

void OrderedOutput::Drain() {
  for (;;) {
    if (printer_.exchange(true)) return;
    size_t first = printing_.load(std::memory_order_relaxed);
    bool moved = false;
    while (first < files_ && slots_[first].done.load()) {
      Write(slots_[first].pieces);
      // Nothing of a printed file is kept.
      std::vector<Piece>().swap(slots_[first].pieces);
      waiting_bytes_.fetch_sub(slots_[first].bytes);
      printing_.store(++first, std::memory_order_release);
      moved = true;
    }
    printer_.store(false);
    printer_.notify_all();
    if (moved) printing_.notify_all();
    // A file that was done after the look above, while this worker still
    // held the printer's part, found the part taken: it is printed here.
    if (first >= files_ || !slots_[first].done.load()) return;
  }
}

void HeldFileLines::Hold(bool error, std::string_view bytes) {
  // Lines in the same stream join one piece: one write for many lines.
  if (!error && !pieces_.empty() && !pieces_.back().error) {
    pieces_.back().bytes += bytes;
  } else {
    pieces_.push_back({error, std::string(bytes)});
  }
  bytes_ += bytes.size();
  if (bytes_ <= OrderedOutput::kHeldBytes) return;
  order_.Spill(index_, std::exchange(pieces_, {}));
  bytes_ = 0;
}

}  // namespace tovek
