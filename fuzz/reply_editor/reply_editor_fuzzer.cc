// The reply editor fed any stream of keys: bytes as redirected input gives
// them, keys without a character (E0h and a scan code), and pauses in the
// typing (E1h) that close a group of characters. After every key the reply
// is at most 255 bytes, the cursor stands within it or just after it, and
// at most one group of 16 characters is waiting.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "console/reply_editor.h"
#include "console/reply_reader.h"
#include "keys/key_mapping.h"

namespace {

constexpr uint8_t kScanCodeFollows = 0xE0;
constexpr uint8_t kPause = 0xE1;

class FuzzedKeys : public tovek::ReplyKeys {
 public:
  FuzzedKeys(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  std::optional<tovek::Key> NextKey() override {
    if (next_ >= size_) return std::nullopt;
    const uint8_t byte = data_[next_++];
    if (byte == kScanCodeFollows && next_ < size_)
      return tovek::Key::Code(tovek::EditingCodeForScanCode(data_[next_++]));
    return tovek::KeyForByte(byte);
  }

  bool KeyWaiting() override {
    if (next_ < size_ && data_[next_] == kPause) {
      ++next_;
      return false;
    }
    return true;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t next_ = 0;
};

void CheckState(const tovek::ReplyEditor& editor) {
  if (editor.reply.size() > tovek::kMaxReplyLength) std::abort();
  if (editor.cursor > editor.reply.size()) std::abort();
  if (editor.pending.size() > tovek::kMaxPendingGroup) std::abort();
}

class CheckingEcho : public tovek::ReplyEcho {
 public:
  void Refresh(const tovek::ReplyEditor& editor) override { CheckState(editor); }
  void Beep() override {}
  void ToggleKeyLabels() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedKeys keys(data, size);
  CheckingEcho echo;
  const std::optional<tovek::EditedReply> edited = tovek::EditReply(keys, echo);
  if (!edited) return 0;
  CheckState(edited->editor);
  // Everything typed is placed by the time the reply is handed over.
  if (!edited->editor.pending.empty()) std::abort();
  // A break leaves the cursor just after the text.
  if (edited->ending == tovek::ReplyResult::Ending::kBreak && edited->editor.cursor != edited->editor.reply.size()) {
    std::abort();
  }
  return 0;
}
