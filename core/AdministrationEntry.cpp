/*
 * Reads the administration's two typed numbers and checks them in a fixed order: empty texts
 * first, then the allowed range, then the remaining range. Only the first failing message comes
 * back; for example, allowed 5 with remaining 0 reports only the allowed range.
 */
#include "core/AdministrationEntry.h"

#include "core/DecimalText.h"

namespace quotamin {

std::optional<std::string> MinutesProblem(const MinutesEntry& entry) {
    if (entry.allowed < kMinMinutesAllowed || entry.allowed > kMaxMinutesAllowed) {
        return kMinutesAllowedRangeText;
    }
    if (entry.remaining < kMinMinutesRemaining || entry.remaining > kMaxMinutesRemaining) {
        return kMinutesRemainingRangeText;
    }
    return std::nullopt;
}

MinutesEntryResult ReadMinutesEntry(std::string_view allowedText, std::string_view remainingText) {
    MinutesEntryResult result;
    // Both texts are parsed before the empty check, so the entry holds numbers even when a problem
    // is reported.
    result.entry = {ParseDecimal(allowedText), ParseDecimal(remainingText)};
    if (allowedText.empty() || remainingText.empty()) {
        // A text of blanks alone is not empty: it reads as 0 and fails its range.
        result.problem = kMinutesMissingText;
    } else {
        result.problem = MinutesProblem(result.entry);
    }
    return result;
}

}  // namespace quotamin
