#pragma once
// The checks on the administration's two numbers, in their fixed order; the
// message of the first that fails is what the administrator is shown. The
// administration dialog checks what was typed; the Linux service checks every
// value it is sent again, with the same rules.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quotamin {

struct MinutesEntry {
    std::int32_t allowed = 0;
    std::int32_t remaining = 0;
};

inline constexpr std::int32_t kMinMinutesAllowed = 10;
inline constexpr std::int32_t kMaxMinutesAllowed = 1440;
inline constexpr std::int32_t kMinMinutesRemaining = 2;
inline constexpr std::int32_t kMaxMinutesRemaining = 1440;

inline constexpr const char* kMinutesMissingText =
    "Both minutes allowed and minutes remaining must be specified";
inline constexpr const char* kMinutesAllowedRangeText =
    "Minutes allowed must be between 10 and 1440";
inline constexpr const char* kMinutesRemainingRangeText =
    "Minutes remaining today must be between 2 and 1440";

// The range checks alone: the message of the first that fails, or nothing.
std::optional<std::string> MinutesProblem(const MinutesEntry& entry);

// The typed texts read as numbers the way atoi reads them, or the message of
// the first check that fails (empty texts first, then the ranges).
struct MinutesEntryResult {
    MinutesEntry entry;
    std::optional<std::string> problem;
};
MinutesEntryResult ReadMinutesEntry(std::string_view allowedText, std::string_view remainingText);

}  // namespace quotamin
