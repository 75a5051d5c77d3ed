#pragma once
// The program's icon as a StatusNotifierItem on the session bus
// (org.kde.StatusNotifierItem at /StatusNotifierItem), the icon that the
// panels of KDE Plasma, swaybar, waybar and others show, with its menu beside
// it (DBusMenu). Anyone on the bus can call it: every call is checked, and a
// wrong one is answered with an error and changes nothing.

#include "platform/WindowsHeaderOrder.h"

#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtGui/QIcon>
#include <QtGui/QImage>
#include <functional>
#include <vector>

#include "platform/qt/BusObjectQt.h"
#include "platform/qt/DBusMenuQt.h"

namespace quotamin {

class StatusNotifierItem final : public BusObject {
  public:
    struct Host {
        // A click on the icon; called from the event loop once the call is answered.
        std::function<void()> activate;
        // A panel that draws no menu of its own asks for one at (x, y) on the screen.
        std::function<void(int x, int y)> contextMenu;
        DBusMenu::Host menu;
    };
    static constexpr const char* kPath = "/StatusNotifierItem";

    // Exported on `bus` at once, for as long as it lives.
    StatusNotifierItem(QDBusConnection bus, Host host);
    ~StatusNotifierItem() override;
    StatusNotifierItem(const StatusNotifierItem&) = delete;
    StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

    // Each tells the panels when it changed what they show.
    void SetIcon(const QIcon& icon);
    void SetToolTip(const QString& text);
    // Passive while the program has no icon: the panels may leave it out.
    void SetActive(bool active);
    void SetMenu(const std::vector<MenuItem>& entries) { m_menu.SetEntries(entries); }

    QString introspect(const QString& path) const override;

  private:
    QDBusMessage Answer(const QDBusMessage& call) override;
    QVariantMap Properties() const;
    void Emit(const char* signal, const QList<QVariant>& arguments = {});
    void Later(std::function<void()> action);

    Host m_host;
    DBusMenu m_menu;
    // The icon at the sizes the panels draw it.
    QList<QImage> m_images;
    QString m_toolTip;
    bool m_active = true;
};

}  // namespace quotamin
