#pragma once
// The diagnostic log: one time-stamped line per event, appended to a file that
// every session of the computer shares. It never fails loudly: a line that
// cannot be written is dropped.

#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "log/LineStream.h"

namespace quotamin {

// One line of the log, appended to the file in one write when it goes out of
// scope, so that no line can be left unwritten:
//     log.Line() << "OnTimer elapsed=" << elapsed;
class LogLine {
  public:
    LogLine(const LogLine&) = delete;
    LogLine& operator=(const LogLine&) = delete;
    ~LogLine();

    template <typename Piece>
    LogLine& operator<<(Piece&& piece) {
        m_text << std::forward<Piece>(piece);
        return *this;
    }
    // The text so far, for a writer that takes the stream itself.
    LineStream& Text() { return m_text; }

  private:
    friend class TraceLog;
    LogLine(const std::string& path, const std::optional<std::tm>& now);

    const std::string& m_path;
    LineStream m_text;
};

class TraceLog {
  public:
    // The local time now, or nothing when the clock cannot be read as a local date.
    using Clock = std::function<std::optional<std::tm>()>;

    // The program's log: the fixed log file and the local clock.
    TraceLog();
    TraceLog(std::string path, Clock clock);

    // A line with its time stamp; the caller writes its text into it, and it
    // is written when it goes out of scope (at the end of the statement, for
    // a line that is not held).
    LogLine Line() const;

    // "C:\quotamin.log" on Windows.
    static std::string DefaultPath();
    static std::optional<std::tm> LocalClock();
    // "MM/DD/YY hh:mm:ss".
    static std::string FormatStamp(const std::tm& time);

  private:
    std::string m_path;
    Clock m_clock;
};

}  // namespace quotamin
