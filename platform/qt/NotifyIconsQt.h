#pragma once
// The program's icons in the notification area. Its first icon is a
// StatusNotifierItem of the program's own on the session bus, registered with
// the desktop's watcher whenever one appears (StatusNotifierWatcher), so that
// it shows whenever a panel does, in whatever order the session starts them
// and however often the panel restarts. Where no panel shows such items, each
// icon is a QSystemTrayIcon as the fallback (the older X11 tray): made only
// while no host is registered, since Qt decides once per process, at its
// first tray icon, whether to put it on the bus itself. Which actions are
// taken follows the layer's rules (NotifyIconSet). A click on an icon reaches
// its window as the icon's callback message with WM_LBUTTONDOWN; the icon's
// menu holds the entries the program added to its window's system menu.

#include "platform/WindowsHeaderOrder.h"

#include <QtCore/QObject>
#include <QtCore/QTimer>
#include <QtGui/QIcon>
#include <QtWidgets/QMenu>
#include <QtWidgets/QSystemTrayIcon>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/dialogmanager/DefaultSystemMenu.h"
#include "platform/dialogmanager/NotifyIconSet.h"

namespace quotamin {

class IconStandIn;
class StatusNotifierItem;
class StatusNotifierWatcher;

class QtNotifyIcons {
  public:
    // What the icons need of the window system.
    struct Host {
        std::function<QIcon(IconHandle)> icon;
        // The icon's callback message, sent to its window.
        std::function<void(const NotifyIconData&, std::uint32_t mouseMessage)> notify;
        // The entries of the icon's menu, and whether they can be chosen now.
        std::function<std::vector<MenuItem>(WindowHandle)> menu;
        std::function<bool(WindowHandle)> menuEnabled;
        std::function<void(WindowHandle, std::uintptr_t)> command;
    };
    // Who shows an icon now.
    enum class ShownBy { Nothing, Item, Fallback };
    struct ShownIcon {
        WindowHandle window{};
        std::uint32_t id = 0;
        QString toolTip;
        ShownBy by = ShownBy::Nothing;
        // The fallback, while it shows the icon; null otherwise.
        const QSystemTrayIcon* fallback = nullptr;
    };

    // On the session bus, or on the connection of that name (QDBusConnection)
    // when one is given; the bus is first used with the first icon.
    explicit QtNotifyIcons(Host host, QString busConnection = {});
    ~QtNotifyIcons();
    QtNotifyIcons(const QtNotifyIcons&) = delete;
    QtNotifyIcons& operator=(const QtNotifyIcons&) = delete;

    bool Apply(std::uint32_t message, const NotifyIconData& data);
    const NotifyIconSet& Icons() const { return m_set; }
    // The icons for each window and id, with their tooltips, and who shows them.
    std::vector<ShownIcon> Shown() const;
    // What a click on every icon does.
    void ClickAll();

    // Whether anything shows the icons: a host of StatusNotifierItems, or an
    // X11 tray for the fallback. True while there is no icon; while the
    // watcher has not answered yet, what was last known (true at first).
    bool HostPresent() const { return m_hostPresent; }
    // Called whenever HostPresent() changes, and after every change to the
    // icons (added, changed, deleted: a new tooltip); where no host shows them
    // the program can show the tooltips some other way.
    void OnShownChanged(std::function<void(bool hostPresent)> changed) {
        m_shownChanged = std::move(changed);
    }

  private:
    using Key = std::pair<WindowHandle, std::uint32_t>;
    struct TrayIcon {
        std::unique_ptr<QMenu> menu;
        std::unique_ptr<QSystemTrayIcon> fallback;
        std::vector<MenuItem> entries;
        QIcon icon;
        QString toolTip;
    };
    void Show(const NotifyIconData& data);
    // Puts each icon where it shows now: the item, the fallback, or both
    // gone; tells of the change.
    void Place(bool iconsChanged);
    void ShowFallback(const Key& key, TrayIcon& shown);
    void ItemClicked();
    void ItemMenu(int x, int y);
    void StartItem();

    Host m_host;
    QString m_busConnection;
    NotifyIconSet m_set;
    std::map<Key, TrayIcon> m_shown;
    std::unique_ptr<StatusNotifierItem> m_item;
    std::unique_ptr<StatusNotifierWatcher> m_watcher;
    std::unique_ptr<IconStandIn> m_standIn;
    bool m_hostPresent = true;
    std::function<void(bool)> m_shownChanged;
    // While no item host is there: an X11 tray may come or go, which Qt does not announce.
    QTimer m_trayPoll;
    // What the calls posted from here are tied to.
    QObject m_context;
};

}  // namespace quotamin
