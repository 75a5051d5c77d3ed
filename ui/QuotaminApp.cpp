#include "ui/QuotaminApp.h"

#include "core/LocalBooks.h"
#include "ui/MainDialog.h"

namespace quotamin {

QuotaminApp::QuotaminApp(System& system, WindowSystem& windowSystem, SessionTerminator& terminator,
                         TraceLog log, UserNameSource userName)
    : m_config(system),
      m_log(std::move(log)),
      m_windowSystem(windowSystem),
      m_terminator(terminator),
      m_books(std::make_unique<LocalBooks>(system, m_config, std::move(userName))) {}

QuotaminApp::QuotaminApp(System& system, WindowSystem& windowSystem, SessionTerminator& terminator,
                         TraceLog log, std::unique_ptr<SessionBooks> books)
    : m_config(system),
      m_log(std::move(log)),
      m_windowSystem(windowSystem),
      m_terminator(terminator),
      m_books(std::move(books)) {}

bool QuotaminApp::InitInstance() {
    // The main window names the session's user to the books as it is built,
    // before it exists.
    MainDialog dialog(*this);
    dialog.DoModal();
    return false;
}

}  // namespace quotamin
