#pragma once
// The icon's tooltip where nothing shows the icon: a desktop without a
// notification area (GNOME without an extension for it) would otherwise never
// show the minutes left between the warnings. There the tooltip is one
// low-urgency notice in the desktop's notification service, kept up and
// updated in place as the tooltip changes. GNOME lists such a notice in its
// message list without a banner, so it is always a click away and never in
// the way; choosing it shows the main window, as a click on the icon does.
// It waits a few seconds before it first appears, since a session's panel
// may start just after the program, and goes as soon as a host shows the
// icon.

#include "platform/WindowsHeaderOrder.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QTimer>
#include <QtDBus/QDBusConnection>
#include <functional>
#include <optional>

#include "platform/qt/DesktopNotificationsQt.h"

namespace quotamin {

class IconStandIn {
  public:
    // `clicked` is what a click on the icon does.
    IconStandIn(QDBusConnection bus, std::function<void()> clicked);

    // What shows now: whether a host shows the icon, and the icon's tooltip
    // (none while there is no icon).
    void Update(bool hostPresent, std::optional<QString> toolTip);

  private:
    void ShowNotice();

    DesktopNotifications m_notices;
    QTimer m_settle;
    QString m_toolTip;
    // The tooltip the notice up shows; none while no notice is up.
    std::optional<QString> m_shown;
};

}  // namespace quotamin
