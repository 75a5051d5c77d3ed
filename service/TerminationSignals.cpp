/*
 * Blocks SIGTERM and SIGINT in the constructing thread and reads them from a signalfd that a Qt
 * socket notifier watches on the loop.
 */
#include "service/TerminationSignals.h"

#include <sys/signalfd.h>

#include <csignal>

namespace quotamin {

TerminationSignals::TerminationSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    // If blocking fails, no descriptor is made and IsValid reports false.
    if (::pthread_sigmask(SIG_BLOCK, &set, nullptr) == 0) {
        m_signals.Reset(::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK));
    }
}

void TerminationSignals::Watch(std::function<void()> received) {
    m_notifier = std::make_unique<QSocketNotifier>(m_signals.Get(), QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, this,
                     [this, received = std::move(received)] {
                         signalfd_siginfo info{};
                         // Reads until the nonblocking descriptor is empty, so signals queued
                         // together give a single call.
                         while (::read(m_signals.Get(), &info, sizeof info) ==
                                static_cast<ssize_t>(sizeof info)) {
                         }
                         received();
                     });
}

}  // namespace quotamin
