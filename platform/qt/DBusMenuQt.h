#pragma once
// The icon's menu as a desktop panel reads it over D-Bus
// (com.canonical.dbusmenu, at /MenuBar): the entries the program added to
// its window's system menu, and a click on one sends its command as a choice
// from the window's menu does. Anyone on the session bus can call it, so
// every call is checked before it is believed: a wrong id, type or length is
// answered with an error and changes nothing.

#include "platform/WindowsHeaderOrder.h"

#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/dialogmanager/DefaultSystemMenu.h"
#include "platform/qt/BusObjectQt.h"

namespace quotamin {

class DBusMenu final : public BusObject {
  public:
    struct Host {
        // Whether the entries can be chosen now (no modal window in the way).
        std::function<bool()> enabled;
        // An entry was clicked; called from the event loop once the call is answered.
        std::function<void(std::uintptr_t command)> chosen;
    };
    static constexpr const char* kPath = "/MenuBar";

    // Exported on `bus` at once, for as long as it lives.
    DBusMenu(QDBusConnection bus, Host host);
    ~DBusMenu() override;
    DBusMenu(const DBusMenu&) = delete;
    DBusMenu& operator=(const DBusMenu&) = delete;

    void SetEntries(const std::vector<MenuItem>& entries);

    QString introspect(const QString& path) const override;

  private:
    QDBusMessage Answer(const QDBusMessage& call) override;
    QVariantMap Properties(int id, const QStringList& names) const;
    // Asks the window whether the entries can be chosen; tells the panel when that changed.
    void RefreshEnabled();
    bool Valid(int id) const;
    void Click(int id);

    Host m_host;
    std::vector<MenuItem> m_entries;
    unsigned m_revision = 1;
    bool m_enabled = true;
};

}  // namespace quotamin
