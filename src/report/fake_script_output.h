// Standard output of a scripted run, for tests: the bytes collected.
#pragma once

#include <string>
#include <string_view>

#include "report/script_output.h"

namespace tovek {

class FakeScriptOutput : public ScriptOutput {
 public:
  int Write(std::string_view bytes) override {
    output_ += bytes;
    return 0;
  }
  const std::string& output() const { return output_; }

 private:
  std::string output_;
};

}  // namespace tovek
