// Standard output of a scripted run, whose failures are noticed: a script
// that sends it to a full disk or a closed pipe must learn that its lines
// were lost, though the edits go on.
#pragma once

#include <string_view>

namespace tovek {

class ScriptOutput {
 public:
  virtual ~ScriptOutput() = default;
  // Writes all of `bytes`; 0, or the errno that refused the rest.
  virtual int Write(std::string_view bytes) = 0;
};

class StandardOutput : public ScriptOutput {
 public:
  int Write(std::string_view bytes) override;
};

// Standard output the program was started without (`>&-`): every line is
// refused, as a write to the closed descriptor would be, though the null
// device now holds its number.
class ClosedOutput : public ScriptOutput {
 public:
  int Write(std::string_view bytes) override;
};

}  // namespace tovek
