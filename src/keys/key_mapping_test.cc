#include "keys/key_mapping.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace tovek {
namespace {

TEST(KeyMapping, KeyForByteMapsEveryControlByte) {
  EXPECT_EQ(KeyForByte(0x1B), Key::Code(code::kErase));
  EXPECT_EQ(KeyForByte(0x00), Key::Code(code::kNulByte));
  EXPECT_EQ(KeyForByte(0x0D), Key::Code(code::kEnter));
  EXPECT_EQ(KeyForByte(0x03), Key::Code(code::kBreak));
  EXPECT_EQ(KeyForByte(0x1A), Key::Character(0x1A));
  EXPECT_EQ(KeyForByte(0x20), Key::Character(0x20));
  EXPECT_EQ(KeyForByte(0x7F), Key::Character(0x7F));
}

TEST(KeyMapping, EditingCodeForScanCodeMapsKeysWithoutCharacter) {
  const std::vector<std::pair<uint8_t, uint8_t>> table = {{scan::kF1, code::kF1},
                                                          {scan::kF10, code::kF1 + 9},
                                                          {scan::kF11, code::kF11},
                                                          {scan::kF12, code::kF12},
                                                          {scan::kCtrlLeft, code::kWordLeft},
                                                          {scan::kCtrlEnd, code::kDeleteToEnd},
                                                          {scan::kCtrlRight, code::kWordRight},
                                                          {scan::kHome, code::kHome},
                                                          {scan::kCtrlHome, code::kCtrlHome},
                                                          {scan::kEnd, code::kEnd},
                                                          {scan::kIns, code::kInsert},
                                                          {scan::kCtrlPgDn, code::kCtrlPgDn},
                                                          {scan::kRight, code::kRight},
                                                          {scan::kLeft, code::kLeft},
                                                          {scan::kUp, code::kUp},
                                                          {scan::kDown, code::kDown},
                                                          {scan::kDel, code::kDelete},
                                                          {scan::kPgUp, code::kOtherKey},
                                                          {scan::kPgDn, code::kOtherKey},
                                                          {scan::kCtrl2, code::kOtherKey},
                                                          {scan::kUnknown, code::kOtherKey},
                                                          {0x0F, code::kOtherKey}};
  for (const auto& [scan_code, expected] : table) {
    EXPECT_EQ(EditingCodeForScanCode(scan_code), expected) << int(scan_code);
  }
}

}  // namespace
}  // namespace tovek
