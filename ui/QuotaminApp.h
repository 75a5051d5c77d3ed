#pragma once
// The application: owns the settings record, the log and the books of the
// session's user, and runs the main window as a modal dialog for as long as
// the program lives.

#include <functional>
#include <memory>
#include <string>

#include "core/QuotaminConfig.h"
#include "core/SessionBooks.h"
#include "log/TraceLog.h"

namespace quotamin {

class SessionTerminator;
class System;
class WindowSystem;

class QuotaminApp {
  public:
    // The user name of the session, asked once at start-up.
    using UserNameSource = std::function<std::string()>;

    // The books of the session's user kept in this process, in the settings
    // record the application owns (the Windows program).
    QuotaminApp(System& system, WindowSystem& windowSystem, SessionTerminator& terminator,
                TraceLog log, UserNameSource userName);
    // The books kept elsewhere (the Linux desktop program, whose books the
    // system service keeps); the application's own record stays unused.
    QuotaminApp(System& system, WindowSystem& windowSystem, SessionTerminator& terminator,
                TraceLog log, std::unique_ptr<SessionBooks> books);
    QuotaminApp(const QuotaminApp&) = delete;
    QuotaminApp& operator=(const QuotaminApp&) = delete;

    // Runs the main window until the administrator shuts the program down;
    // always false, so that nothing runs after it.
    bool InitInstance();

    QuotaminConfig& GetConfig() { return m_config; }
    TraceLog& GetLog() { return m_log; }
    SessionBooks& GetBooks() { return *m_books; }
    WindowSystem& GetWindowSystem() { return m_windowSystem; }
    SessionTerminator& GetTerminator() { return m_terminator; }

  private:
    QuotaminConfig m_config;
    TraceLog m_log;
    WindowSystem& m_windowSystem;
    SessionTerminator& m_terminator;
    std::unique_ptr<SessionBooks> m_books;
};

}  // namespace quotamin
