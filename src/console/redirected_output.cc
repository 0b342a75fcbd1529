/*
 * Sends bytes on unchanged and tracks the column; an entered reply abcd with the cursor at 2 goes
 * out as cdabcd.
 */
#include "console/redirected_output.h"

namespace tovek {

void RedirectedOutput::Put(std::string_view bytes) {
  streams_.Write(bytes);
  for (const char c : bytes) {
    ++column_;
    if (c == '\n') column_ = 1;
  }
}

void RedirectedOutput::PutEnteredReply(const ReplyEditor& editor) {
  Put(std::string_view(editor.reply).substr(editor.cursor));
  Put(editor.reply);
  LineEnd();
}

}  // namespace tovek
