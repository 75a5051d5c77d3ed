/*
 * Shows the program's notification-area icons on a Linux desktop. Apply passes each icon message
 * to m_set, then keeps one TrayIcon per (window, id) in m_shown with its menu, icon and tooltip.
 * The first icon of m_shown is exported as a StatusNotifierItem once StartItem has run. Where the
 * watcher reports no item host, each icon gets a QSystemTrayIcon fallback, and IconStandIn keeps
 * the tooltip in view when nothing shows the icon. Place reconciles all this with the watcher's
 * state after every change and reports visibility through m_shownChanged.
 */
#include "platform/qt/NotifyIconsQt.h"

#include <QtDBus/QDBusConnection>
#include <QtGui/QGuiApplication>

#include "platform/Messages.h"
#include "platform/qt/AnsiText.h"
#include "platform/qt/IconStandInQt.h"
#include "platform/qt/MenusQt.h"
#include "platform/qt/StatusNotifierItemQt.h"
#include "platform/qt/StatusNotifierWatcherQt.h"

namespace quotamin {

namespace {

using Hosts = StatusNotifierWatcher::Hosts;

// How often the fallback's X11 tray is looked for while no item host is there.
constexpr int kTrayPollMs = 2000;

}  // namespace

QtNotifyIcons::QtNotifyIcons(Host host, QString busConnection)
    : m_host(std::move(host)), m_busConnection(std::move(busConnection)) {
    m_trayPoll.setInterval(kTrayPollMs);
    // While polling runs, Place re-checks for a tray that appeared later.
    QObject::connect(&m_trayPoll, &QTimer::timeout, &m_context, [this] { Place(false); });
}

QtNotifyIcons::~QtNotifyIcons() = default;

bool QtNotifyIcons::Apply(std::uint32_t message, const NotifyIconData& data) {
    // A message m_set rejects changes nothing shown.
    if (!m_set.Apply(message, data)) {
        return false;
    }
    const Key key{data.hWnd, data.uID};
    if (message == NIM_DELETE) {
        m_shown.erase(key);
        Place(true);
    } else if (const NotifyIconData* now = m_set.Find(data.hWnd, data.uID)) {
        Show(*now);
    }
    return true;
}

void QtNotifyIcons::Show(const NotifyIconData& data) {
    TrayIcon& shown = m_shown[{data.hWnd, data.uID}];
    // The menu is made once per icon. Each time it opens, all its actions are enabled or disabled
    // as the host says for that window.
    if (!shown.menu) {
        shown.menu = std::make_unique<QMenu>();
        QObject::connect(shown.menu.get(), &QMenu::aboutToShow,
                         [this, window = data.hWnd, menu = shown.menu.get()] {
                             const bool enabled = m_host.menuEnabled(window);
                             for (QAction* action : menu->actions()) {
                                 action->setEnabled(enabled);
                             }
                         });
    }
    // The entries are read again on every Show, so the menu follows the window's current system
    // menu.
    shown.entries = m_host.menu(data.hWnd);
    FillMenu(*shown.menu, shown.entries, [this, window = data.hWnd](std::uintptr_t command) {
        m_host.command(window, command);
    });
    // Only the flagged fields change, so an update without NIF_ICON keeps the earlier icon.
    if ((data.uFlags & NIF_ICON) != 0) {
        shown.icon = m_host.icon(data.hIcon);
    }
    if ((data.uFlags & NIF_TIP) != 0) {
        shown.toolTip = FromAnsi(data.szTip);
    }
    // StartItem runs before Place so that Place can read the watcher's state.
    StartItem();
    Place(true);
}

void QtNotifyIcons::StartItem() {
    if (m_watcher) {
        return;
    }
    QDBusConnection bus = m_busConnection.isEmpty() ? QDBusConnection::sessionBus()
                                                    : QDBusConnection(m_busConnection);
    if (bus.isConnected()) {
        // The item always stands for the first icon of m_shown. Its menu asks for that icon's
        // window at each call, not once at creation.
        const auto window = [this] {
            return m_shown.empty() ? WindowHandle{} : m_shown.begin()->first.first;
        };
        m_item = std::make_unique<StatusNotifierItem>(
            bus, StatusNotifierItem::Host{
                     [this] { ItemClicked(); }, [this](int x, int y) { ItemMenu(x, y); },
                     DBusMenu::Host{[this, window] {
                                        return !m_shown.empty() && m_host.menuEnabled(window());
                                    },
                                    [this, window](std::uintptr_t command) {
                                        // A command arriving after the last icon went is dropped.
                                        if (!m_shown.empty()) {
                                            m_host.command(window(), command);
                                        }
                                    }}});
    }
    // Where nothing shows the icon at all, its tooltip is kept in view
    // another way.
    if (bus.isConnected()) {
        m_standIn = std::make_unique<IconStandIn>(bus, [this] { ClickAll(); });
    }
    // Registers the item, once exported, with every watcher that comes.
    m_watcher = std::make_unique<StatusNotifierWatcher>(bus, [this](Hosts) { Place(false); });
}

void QtNotifyIcons::Place(bool iconsChanged) {
    // Before StartItem there is no watcher, and the state counts as unknown.
    const Hosts hosts = m_watcher ? m_watcher->State() : Hosts::Unknown;
    for (auto& [key, shown] : m_shown) {
        // While the answer is not known yet, a fallback that is there stays.
        if (hosts == Hosts::Present) {
            // With a host, the item shows the icon and fallbacks are dropped. With none, every
            // icon gets one. While unknown, only existing fallbacks are refreshed.
            shown.fallback.reset();
        } else if (hosts == Hosts::None || shown.fallback) {
            ShowFallback(key, shown);
        }
    }
    if (m_item) {
        if (m_shown.empty()) {
            m_item->SetActive(false);
        } else {
            const TrayIcon& first = m_shown.begin()->second;
            m_item->SetIcon(first.icon);
            m_item->SetToolTip(first.toolTip);
            m_item->SetMenu(first.entries);
            m_item->SetActive(true);
        }
    }
    // Qt's own answer about the tray is asked only while no item host is
    // there, so that it never decides to put its icons on the bus itself.
    // While the answer is not known yet, the last one holds.
    const bool noHost = hosts == Hosts::None && !m_shown.empty();
    // Unknown with icons keeps the last answer. None with icons is true only if Qt finds a tray.
    // Every other case counts as shown.
    const bool present = hosts == Hosts::Unknown && !m_shown.empty()
                             ? m_hostPresent
                             : !noHost || QSystemTrayIcon::isSystemTrayAvailable();
    // Polls only while icons wait with no host, so a tray that starts later is found.
    if (noHost) {
        m_trayPoll.start();
    } else {
        m_trayPoll.stop();
    }
    const bool changed = present != m_hostPresent;
    m_hostPresent = present;
    if (m_standIn) {
        m_standIn->Update(present, m_shown.empty()
                                       ? std::nullopt
                                       : std::optional(m_shown.begin()->second.toolTip));
    }
    // Reported when visibility changed, or on any change of the icons.
    if ((changed || iconsChanged) && m_shownChanged) {
        m_shownChanged(present);
    }
}

void QtNotifyIcons::ShowFallback(const Key& key, TrayIcon& shown) {
    if (!shown.fallback) {
        shown.fallback = std::make_unique<QSystemTrayIcon>();
        QObject::connect(shown.fallback.get(), &QSystemTrayIcon::activated,
                         [this, key](QSystemTrayIcon::ActivationReason reason) {
                             // Looked up at click time, so a click on a deleted icon does nothing.
                             const NotifyIconData* icon = m_set.Find(key.first, key.second);
                             if (icon == nullptr) {
                                 return;
                             }
                             // A single click sends WM_LBUTTONDOWN and a double click
                             // WM_LBUTTONDBLCLK. Other reasons send nothing.
                             if (reason == QSystemTrayIcon::Trigger) {
                                 m_host.notify(*icon, WM_LBUTTONDOWN);
                             } else if (reason == QSystemTrayIcon::DoubleClick) {
                                 m_host.notify(*icon, WM_LBUTTONDBLCLK);
                             }
                         });
    }
    // An icon without entries gets no context menu.
    shown.fallback->setContextMenu(shown.entries.empty() ? nullptr : shown.menu.get());
    shown.fallback->setIcon(shown.icon);
    shown.fallback->setToolTip(shown.toolTip);
    shown.fallback->show();
}

void QtNotifyIcons::ItemClicked() {
    if (m_shown.empty()) {
        return;
    }
    const Key key = m_shown.begin()->first;
    if (const NotifyIconData* icon = m_set.Find(key.first, key.second)) {
        m_host.notify(*icon, WM_LBUTTONDOWN);
    }
}

void QtNotifyIcons::ItemMenu(int x, int y) {
    // A menu of no parent cannot be placed on Wayland: the window, which
    // holds the same commands, shows instead, as a click shows it.
    if (m_shown.empty() || m_shown.begin()->second.entries.empty() ||
        QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        ItemClicked();
        return;
    }
    // The menu is placed at the coordinates the item's host gave.
    m_shown.begin()->second.menu->popup(QPoint(x, y));
}

std::vector<QtNotifyIcons::ShownIcon> QtNotifyIcons::Shown() const {
    // A fallback takes precedence. Otherwise only the first icon counts as shown by the item, and
    // only while the watcher reports a host.
    const bool hosted = m_item && m_watcher && m_watcher->State() == Hosts::Present;
    std::vector<ShownIcon> icons;
    for (const auto& [key, shown] : m_shown) {
        ShownIcon icon{key.first, key.second, shown.toolTip, ShownBy::Nothing, nullptr};
        if (shown.fallback) {
            icon.by = ShownBy::Fallback;
            icon.fallback = shown.fallback.get();
        } else if (hosted && key == m_shown.begin()->first) {
            icon.by = ShownBy::Item;
        }
        icons.push_back(icon);
    }
    return icons;
}

void QtNotifyIcons::ClickAll() {
    // Copied before any notify is sent, so the loop walks neither m_shown nor m_set while a notify
    // runs.
    std::vector<NotifyIconData> icons;
    for (const auto& [key, shown] : m_shown) {
        if (const NotifyIconData* icon = m_set.Find(key.first, key.second)) {
            icons.push_back(*icon);
        }
    }
    for (const NotifyIconData& icon : icons) {
        m_host.notify(icon, WM_LBUTTONDOWN);
    }
}

}  // namespace quotamin
