#pragma once
// SIGTERM and SIGINT as events of the service's loop (a signalfd), so that
// the service ends by leaving its loop, with every object's destructor run.
// Made before any thread starts: the signals are blocked in every thread.

#include <QtCore/QObject>
#include <QtCore/QSocketNotifier>
#include <functional>
#include <memory>

#include "os/FileDescriptor.h"

namespace quotamin {

class TerminationSignals final : public QObject {
    Q_OBJECT

  public:
    TerminationSignals();
    bool IsValid() const { return static_cast<bool>(m_signals); }
    // Watches from now on; `received` runs on the loop when a signal comes.
    void Watch(std::function<void()> received);

  private:
    UniqueFd m_signals;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

}  // namespace quotamin
