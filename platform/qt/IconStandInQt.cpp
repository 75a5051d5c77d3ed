#include "platform/qt/IconStandInQt.h"

#include <utility>

namespace quotamin {

namespace {

// Long enough for a panel that starts with the session just after the
// program, short beside the minutes it stands in for.
constexpr int kSettleMs = 3000;

}  // namespace

IconStandIn::IconStandIn(QDBusConnection bus, std::function<void()> clicked)
    : m_notices(std::move(bus), std::move(clicked)) {
    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettleMs);
    QObject::connect(&m_settle, &QTimer::timeout, &m_notices, [this] { ShowNotice(); });
}

void IconStandIn::Update(bool hostPresent, std::optional<QString> toolTip) {
    if (hostPresent || !toolTip) {
        m_settle.stop();
        if (m_shown) {
            m_shown.reset();
            m_notices.Close();
        }
        return;
    }
    m_toolTip = std::move(*toolTip);
    if (m_shown) {
        ShowNotice();
    } else if (!m_settle.isActive()) {
        m_settle.start();
    }
}

void IconStandIn::ShowNotice() {
    // Only a changed text is sent again: the servers that show a banner for
    // every notice would otherwise show one each time the host is asked about.
    if (m_shown == m_toolTip) {
        return;
    }
    m_shown = m_toolTip;
    m_notices.Show(
        {QStringLiteral("Quotamin"), m_toolTip, DesktopNotifications::Urgency::Low, true});
}

}  // namespace quotamin
