// The texts of the failures, looked up by key.
#pragma once

#include <optional>
#include <string_view>

#include "failure/message_key.h"

namespace tovek {

std::optional<std::string_view> LookUpMessage(MessageKey key);

// The message text of a failure, "Unprintable error" when its key has none.
std::string_view FailureText(MessageKey key);

}  // namespace tovek
