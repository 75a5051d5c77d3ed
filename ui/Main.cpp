// The program's entry point: the system's own services, the application over
// them, and the main window for as long as the program lives.

#include "core/NativeSystem.h"
#include "platform/NativeWindowSystem.h"
#include "session/ServiceBooks.h"
#include "session/SessionTerminator.h"
#include "ui/ProgramResources.h"
#include "ui/QuotaminApp.h"
#include "ui/SessionUser.h"

int main() {
    quotamin::NativeSystem system;
    const std::unique_ptr<quotamin::WindowSystem> windowSystem =
        quotamin::MakeNativeWindowSystem(quotamin::ProgramResources());
    if (!windowSystem->ClaimSession()) {
        return 0;
    }
    const std::unique_ptr<quotamin::SessionTerminator> terminator =
        quotamin::MakeNativeSessionTerminator();
#ifdef _WIN32
    // The Windows program keeps the books of its session's user itself.
    quotamin::QuotaminApp app(system, *windowSystem, *terminator, quotamin::TraceLog(),
                              quotamin::SessionUserName);
#else
    // On Linux the system service keeps them, and writes the log; the
    // program is their face and writes no log of its own (a log path that
    // names no file drops every line).
    quotamin::QuotaminApp app(system, *windowSystem, *terminator,
                              quotamin::TraceLog(std::string(), &quotamin::TraceLog::LocalClock),
                              quotamin::MakeServiceBooks(quotamin::SessionUserName()));
#endif
    app.InitInstance();
    return 0;
}
