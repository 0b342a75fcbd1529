// Keys into the message table: numbered run-time errors and the few fixed
// texts of the failure report.
#pragma once

#include <array>
#include <cstdint>

namespace tovek {

using MessageKey = uint16_t;

constexpr MessageKey NumberedErrorKey(int number) { return static_cast<MessageKey>(0x1000 + number); }

namespace message {
inline constexpr MessageKey kUnprintable = 0x10FF;
inline constexpr MessageKey kHitAnyKey = 0x8007;
inline constexpr MessageKey kIn = 0x8008;
inline constexpr MessageKey kModule = 0x800B;
inline constexpr MessageKey kAtAddress = 0x800C;
inline constexpr MessageKey kBreak = 0x800D;
inline constexpr MessageKey kStringSpaceCorrupt = 0x9000;
inline constexpr MessageKey kOutOfMemoryAtStart = 0x9802;
}  // namespace message

// The numbered errors this program raises.
namespace error {
inline constexpr int kOverflow = 6;
inline constexpr int kOutOfMemory = 7;
inline constexpr int kOutOfStringSpace = 14;
inline constexpr int kBadFileNameOrNumber = 52;
inline constexpr int kFileNotFound = 53;
inline constexpr int kBadFileMode = 54;
inline constexpr int kFileAlreadyOpen = 55;
inline constexpr int kDeviceIoError = 57;
inline constexpr int kDiskFull = 61;
inline constexpr int kInputPastEnd = 62;
inline constexpr int kBadRecordNumber = 63;
inline constexpr int kBadFileName = 64;
inline constexpr int kTooManyFiles = 67;
inline constexpr int kDeviceUnavailable = 68;
inline constexpr int kPermissionDenied = 70;
inline constexpr int kDiskNotReady = 71;
inline constexpr int kDiskMediaError = 72;
inline constexpr int kPathFileAccessError = 75;
inline constexpr int kPathNotFound = 76;
inline constexpr int kFeatureRemoved = 80;

// All of the above: the reports an operator can meet.
inline constexpr std::array kAll = {kOverflow,       kOutOfMemory,         kOutOfStringSpace, kBadFileNameOrNumber,
                                    kFileNotFound,   kBadFileMode,         kFileAlreadyOpen,  kDeviceIoError,
                                    kDiskFull,       kInputPastEnd,        kBadRecordNumber,  kBadFileName,
                                    kTooManyFiles,   kDeviceUnavailable,   kPermissionDenied, kDiskNotReady,
                                    kDiskMediaError, kPathFileAccessError, kPathNotFound,     kFeatureRemoved};
}  // namespace error

}  // namespace tovek
