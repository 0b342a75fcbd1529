// What the terminal console writes its messages through: a positioned
// screen for terminals that take sequences, plain lines for those that do
// not. Output is gathered and sent by Flush.
#pragma once

#include <string_view>

#include "terminal/terminal_answers.h"

namespace tovek {

class Screen {
 public:
  virtual ~Screen() = default;

  virtual int width() const = 0;
  // Column of the next character; width + 1 after the last column is used.
  virtual int column() const = 0;

  // Takes the terminal over for the run.
  virtual void Begin() = 0;
  // Characters (CP437 bytes) by the writing rule: the wrap when the column
  // is past the width.
  virtual void Write(std::string_view bytes) = 0;
  virtual void LineEnd() = 0;
  virtual void HideCursor() = 0;
  // Gives the terminal back as it was found.
  virtual void End() = 0;
  virtual void Flush() = 0;
  // After the terminal was handed to someone else (a stop and continue):
  // takes it over again with the cursor at `position` (nullopt: unknown).
  // False when the cursor stands just where the program left it, so the
  // screen is taken to be as it was.
  virtual bool ResumeAt(std::optional<CursorPosition> position) = 0;
};

}  // namespace tovek
