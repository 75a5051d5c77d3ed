#include "log/TraceLog.h"

#include "log/SharedAppend.h"

namespace quotamin {

TraceLog::TraceLog() : TraceLog(DefaultPath(), &TraceLog::LocalClock) {}

TraceLog::TraceLog(std::string path, Clock clock)
    : m_path(std::move(path)), m_clock(std::move(clock)) {}

namespace {

// A field of the stamp: at least two digits, a leading zero before a single
// one. Fields of a valid time are never negative; an invalid one keeps its
// sign ("-5") rather than turning into a plausible time.
void TwoDigits(LineStream& out, int field) {
    if (field >= 0 && field < 10) {
        out << '0';
    }
    out << static_cast<std::int32_t>(field);
}

}  // namespace

std::string TraceLog::FormatStamp(const std::tm& time) {
    // Built from the fields, so that no locale or platform changes its form.
    // tm_year counts from 1900, a whole number of centuries, so its last two
    // digits are the year's; adding 1900 first would overflow for the far
    // years a clock set wildly wrong gives.
    LineStream stamp;
    TwoDigits(stamp, (time.tm_mon + 1) % 100);
    stamp << '/';
    TwoDigits(stamp, time.tm_mday % 100);
    stamp << '/';
    TwoDigits(stamp, (time.tm_year % 100 + 100) % 100);
    stamp << ' ';
    TwoDigits(stamp, time.tm_hour % 100);
    stamp << ':';
    TwoDigits(stamp, time.tm_min % 100);
    stamp << ':';
    TwoDigits(stamp, time.tm_sec % 100);
    return stamp.Text();
}

LogLine TraceLog::Line() const {
    return LogLine(m_path, m_clock ? m_clock() : std::nullopt);
}

LogLine::LogLine(const std::string& path, const std::optional<std::tm>& now) : m_path(path) {
    if (now) {
        m_text << TraceLog::FormatStamp(*now);
    }
    m_text << ": ";
}

LogLine::~LogLine() {
    try {
        // The file holds lines ended by CR LF; a line feed in the text gets its CR too.
        std::string line;
        for (const char c : m_text.Text()) {
            if (c == '\n') {
                line += '\r';
            }
            line += c;
        }
        line += "\r\n";
        AppendShared(m_path, line);
    } catch (...) {
        // A line that cannot be made is dropped, as one that cannot be written is.
    }
}

}  // namespace quotamin
