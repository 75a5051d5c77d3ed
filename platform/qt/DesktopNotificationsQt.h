#pragma once
// The program's notices in the desktop's notification service
// (org.freedesktop.Notifications on the session bus): the warnings of the
// time running out reach the user there too, as a notice that stays until it
// is seen. Every call is asynchronous, so a desktop without the service, or
// with a slow one, never holds the program up.

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusError>
#include <QtDBus/QDBusMessage>
#include <functional>
#include <optional>

namespace quotamin {

// One notice of the program in the desktop's notification service: each Show
// replaces the one shown before (replaces_id), so the user sees one, current.
class DesktopNotifications final : public QObject {
    Q_OBJECT

  public:
    enum class Urgency : unsigned char { Low = 0, Normal = 1, Critical = 2 };
    struct Notice {
        QString summary;  // e.g. "Quotamin"
        QString body;     // plain text
        Urgency urgency = Urgency::Normal;
        bool resident = false;  // stays in the list after its action was used
    };

    // `activated` is called when the user chooses the notice (its default
    // action).
    explicit DesktopNotifications(QDBusConnection bus, std::function<void()> activated);

    void Show(const Notice& notice);  // async; never blocks the event loop
    void Close();                     // CloseNotification of the one shown, if any
    bool Shown() const;               // a notice of ours is up (not closed by the user/server)

  private slots:
    void OnNotified(const QDBusMessage& reply);
    void OnNotifyFailed(const QDBusError& error);
    void OnActionInvoked(uint id, const QString& action);
    void OnClosed(uint id, uint reason);

  private:
    void Send(const Notice& notice);
    void SendClose();

    QDBusConnection m_bus;
    std::function<void()> m_activated;
    // The server's id of the notice up; 0 while none is.
    uint m_id = 0;
    // A Notify sent whose id has not come back yet. What is asked meanwhile
    // waits for it, so that the next call can replace the notice it made.
    bool m_pending = false;
    std::optional<Notice> m_next;
    bool m_closeNext = false;
};

}  // namespace quotamin
