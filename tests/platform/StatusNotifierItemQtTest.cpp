// The notification-area icon as a panel sees it over D-Bus: the program's
// StatusNotifierItem and its menu on a bus of the test's own (a real
// dbus-daemon), the desktop's watcher and host played by a script
// (sni_watcher.py), and the QSystemTrayIcon fallback while no host is there.

#include <gtest/gtest.h>

#include <QtCore/QProcess>
#include <QtCore/QProcessEnvironment>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusMetaType>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusVariant>
#include <QtGui/QPixmap>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>

#include "platform/Messages.h"
#include "platform/qt/NotifyIconsQt.h"
#include "tests/platform/UiDriver.h"
#include "tests/support/GuiThread.h"
#include "tests/support/TestSystem.h"

namespace quotamin::test {
namespace {

using quotamin::testing::kGuiPatience;
using quotamin::testing::OnGuiThread;
using ShownBy = QtNotifyIcons::ShownBy;

// Upper bound in milliseconds on each single wait in this file: a process starting, its output
// arriving, its input being written, it finishing, and each blocking call made through the probe
// connection.
constexpr int kCallMs = 5000;
// The callback message and id that the test's icon carries; the click callback records a click
// only when the icon data carries both.
constexpr std::uint32_t kIconMessage = WM_USER + 7;
constexpr std::uint32_t kIconId = 128;
// The window handle put in every icon's data; the command callback records a command only when it
// is for this handle.
const WindowHandle kWindow = static_cast<WindowHandle>(0x4242);

// A dbus-daemon of the test's own, gone with it.
class TestBus {
  public:
    // Writes a session-bus config into the temp directory that listens on a unix socket in that
    // same directory and whose default policy lets any connection own any name and send anywhere;
    // the daemon then starts in the foreground and prints its address on stdout.
    TestBus() {
        const std::string config = m_directory.File("bus.conf");
        std::ofstream(config)
            << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\""
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">"
               "<busconfig><type>session</type><listen>unix:dir="
            << m_directory.Path().string()
            << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
               "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
               "<allow own=\"*\"/></policy></busconfig>";
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--config-file=") + QString::fromStdString(config),
                        QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        // If the daemon starts, this reads until one whole line is ready or a wait times out, and
        // that first line is the address; if the daemon never starts, m_address stays empty, and
        // every test checks for that before going on.
        if (m_daemon.waitForStarted(kCallMs)) {
            while (!m_daemon.canReadLine() && m_daemon.waitForReadyRead(kCallMs)) {
            }
            m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        }
    }
    // Kills the daemon outright and reaps it; m_directory, a member, is destroyed only after this
    // body, so the socket's directory outlives the daemon.
    ~TestBus() {
        m_daemon.kill();
        m_daemon.waitForFinished(kCallMs);
    }
    TestBus(const TestBus&) = delete;
    TestBus& operator=(const TestBus&) = delete;

    const QString& Address() const { return m_address; }
    // The temp directory's last path component, unique per bus; IconsOnBus builds its connection
    // names from it.
    std::string Name() const { return m_directory.Path().filename().string(); }

  private:
    quotamin::testing::TempDirectory m_directory;
    QProcess m_daemon;
    QString m_address;
};

// A process on the test's bus that prints what happens to it, a line each.
class BusProcess {
  public:
    // The child inherits the test's environment with the bus address replaced, so it connects to
    // this bus and not to the user's session; stderr is forwarded, so only stdout is read as
    // lines.
    BusProcess(const QString& address, const QString& program, const QStringList& arguments) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(program, arguments);
    }
    ~BusProcess() {
        m_process.kill();
        m_process.waitForFinished(kCallMs);
    }
    BusProcess(const BusProcess&) = delete;
    BusProcess& operator=(const BusProcess&) = delete;

    // Waits for the process to print `line`.
    ::testing::AssertionResult Heard(const std::string& line) {
        // The deadline is set once per call, so a whole Heard takes at most kGuiPatience however
        // many lines arrive first. Each complete line is kept in m_printed and is compared once,
        // as it is read, so a line consumed by an earlier Heard cannot satisfy a later one.
        const auto until = std::chrono::steady_clock::now() + kGuiPatience;
        for (;;) {
            while (m_process.canReadLine()) {
                m_printed.push_back(m_process.readLine().trimmed().toStdString());
                if (m_printed.back() == line) {
                    return ::testing::AssertionSuccess();
                }
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            // Fails when the time is up or when no more output comes within the time left, for
            // instance because the process has ended.
            if (left.count() <= 0 || !m_process.waitForReadyRead(static_cast<int>(left.count()))) {
                return ::testing::AssertionFailure() << "never printed: " << line;
            }
        }
    }
    // One command per line on the child's stdin; the scripts here are sent "host" and "nohost".
    void Tell(const char* command) {
        m_process.write(command);
        m_process.write("\n");
        m_process.waitForBytesWritten(kCallMs);
    }
    // Its input ends, and so does it.
    void End() {
        // Closing stdin is the child's cue to exit; the wait lets its last output be read
        // afterwards.
        m_process.closeWriteChannel();
        m_process.waitForFinished(kCallMs);
    }
    // Every line it printed, once it has ended.
    std::vector<std::string> Printed() {
        // Takes any complete lines not yet read by Heard, so the result holds all of the output,
        // in order.
        while (m_process.canReadLine()) {
            m_printed.push_back(m_process.readLine().trimmed().toStdString());
        }
        return m_printed;
    }

  private:
    QProcess m_process;
    std::vector<std::string> m_printed;
};

// The desktop's watcher, and its host while it has one, played by a script:
// ends as the panel that holds it does.
class ScriptedWatcher : public BusProcess {
  public:
    // Runs the watcher script, whose path comes from QUOTAMIN_SNI_WATCHER, under python3. In these
    // tests "--host" gives it a host from the start, "--replace" takes the name from a running
    // watcher, "--mute" never answers and "--broken" answers with an error.
    ScriptedWatcher(const QString& address, const QStringList& options)
        : BusProcess(address, QStringLiteral("/usr/bin/python3"),
                     QStringList{QStringLiteral(QUOTAMIN_SNI_WATCHER)} + options) {}
};

// What the icons told the window system, from the GUI thread.
struct WindowEvents {
    // Guards every field below: the callbacks write them on the GUI thread while the test reads
    // them from its own thread through Seen.
    std::mutex mutex;
    // The mouse message of each click on the test's icon, in order.
    std::vector<std::uint32_t> clicks;
    // Each menu command id sent to kWindow, in the order it ran.
    std::vector<std::uintptr_t> commands;
    // Whether a host is there, one entry for each change; a report equal to the last entry is
    // dropped.
    std::vector<bool> hostPresent;
    // What the menu-enabled callback returns; EnableMenu changes it.
    bool menuEnabled = true;
};

// One icon's worth of the program, on the test's bus.
class IconsOnBus {
  public:
    // m_item is opened under `name`, the same name QtNotifyIcons is given, and ItemService reads
    // its unique name; m_probe, a second connection, calls into the item as a panel would.
    IconsOnBus() {
        const QString name = QString::fromStdString("quotamin-icons-" + m_bus.Name());
        m_item = QDBusConnection::connectToBus(m_bus.Address(), name);
        m_probe = QDBusConnection::connectToBus(m_bus.Address(), name + QStringLiteral("-probe"));
        // The callbacks hold their own shared_ptr, so WindowEvents lives as long as any callback
        // does; m_icons is reached through a pointer because it is built on the GUI thread but
        // owned here.
        std::shared_ptr<WindowEvents> seen = m_seen;
        auto* icons = &m_icons;
        OnGuiThread([icons, seen, name] {
            QtNotifyIcons::Host host{
                [](IconHandle) {
                    // Every icon handle maps to the same 32x32 solid red icon, which the pixmap
                    // test expects to read back as bytes FF FF 00 00.
                    QPixmap red(32, 32);
                    red.fill(Qt::red);
                    return QIcon(red);
                },
                [seen](const NotifyIconData& icon, std::uint32_t mouse) {
                    std::lock_guard lock(seen->mutex);
                    if (icon.uCallbackMessage == kIconMessage && icon.uID == kIconId) {
                        seen->clicks.push_back(mouse);
                    }
                },
                [](WindowHandle) {
                    // A mnemonic ampersand, a separator and a doubled ampersand beside an
                    // underscore. The layout test expects "&About" as "_About" and "Fish &&
                    // chips_" as "Fish & chips__": the mnemonic becomes an underscore, "&&" a
                    // single "&", and a literal underscore is doubled.
                    return std::vector<MenuItem>{{MF_STRING, 16, "&About the probe..."},
                                                 {MF_SEPARATOR, 0, ""},
                                                 {MF_STRING, 32, "Fish && chips_"}};
                },
                [seen](WindowHandle) {
                    std::lock_guard lock(seen->mutex);
                    return seen->menuEnabled;
                },
                [seen](WindowHandle window, std::uintptr_t command) {
                    std::lock_guard lock(seen->mutex);
                    if (window == kWindow) {
                        seen->commands.push_back(command);
                    }
                }};
            *icons = std::make_unique<QtNotifyIcons>(std::move(host), name);
            (*icons)->OnShownChanged([seen](bool present) {
                std::lock_guard lock(seen->mutex);
                if (seen->hostPresent.empty() || seen->hostPresent.back() != present) {
                    seen->hostPresent.push_back(present);
                }
            });
            return true;
        });
    }
    // QtNotifyIcons is destroyed on the GUI thread it was made on, before its named connection is
    // dropped and before m_bus, destroyed after this body, kills the daemon.
    ~IconsOnBus() {
        auto* icons = &m_icons;
        OnGuiThread([icons] {
            icons->reset();
            return true;
        });
        QDBusConnection::disconnectFromBus(m_item.name());
        QDBusConnection::disconnectFromBus(m_probe.name());
    }
    IconsOnBus(const IconsOnBus&) = delete;
    IconsOnBus& operator=(const IconsOnBus&) = delete;

    const QString& Address() const { return m_bus.Address(); }
    // The item's name on the bus, as it registers.
    std::string ItemService() const { return m_item.baseService().toStdString(); }
    // The line the watcher script prints once the item registers with it: "item" and then the
    // item's unique name twice, for instance "item :1.5 :1.5".
    std::string Registered() const { return "item " + ItemService() + " " + ItemService(); }

    // Builds the test icon's data with message, icon and tip flags and applies `message`, such as
    // NIM_ADD or NIM_MODIFY, on the GUI thread; a tip longer than szTip allows is cut, and false
    // comes back if Apply fails or OnGuiThread yields nothing.
    bool Icon(std::uint32_t message, const char* tip) {
        auto* icons = &m_icons;
        const std::string text = tip;
        return OnGuiThread([icons, message, text] {
                   NotifyIconData data;
                   data.cbSize = 88;
                   data.hWnd = kWindow;
                   data.uID = kIconId;
                   data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
                   data.uCallbackMessage = kIconMessage;
                   std::strncpy(data.szTip, text.c_str(), sizeof data.szTip - 1);
                   return (*icons)->Apply(message, data);
               })
            .value_or(false);
    }
    ::testing::AssertionResult ShownBy(QtNotifyIcons::ShownBy by) {
        // Passes only once exactly one icon is shown, shown by `by`, with a fallback object
        // exactly when `by` is Fallback; it is polled until kGuiPatience runs out.
        auto* icons = &m_icons;
        return PollFor(
            "the icon shown by " + std::to_string(static_cast<int>(by)),
            [icons, by] {
                const auto shown = OnGuiThread([icons] { return (*icons)->Shown(); });
                return shown && shown->size() == 1 && shown->front().by == by &&
                       (shown->front().fallback != nullptr) == (by == ShownBy::Fallback);
            },
            kGuiPatience);
    }
    template <typename T>
    T Seen(T WindowEvents::*field) {
        // Copies the field under the lock, so the caller gets a snapshot while the GUI thread goes
        // on writing.
        std::lock_guard lock(m_seen->mutex);
        return m_seen.get()->*field;
    }
    void EnableMenu(bool enabled) {
        std::lock_guard lock(m_seen->mutex);
        m_seen->menuEnabled = enabled;
    }
    QDBusMessage Call(const char* path, const char* interface, const char* method,
                      const QList<QVariant>& arguments) {
        // Sent from the probe to the item's unique name and waited for up to kCallMs; an error
        // reply or a timeout comes back as an ErrorMessage.
        QDBusMessage call = QDBusMessage::createMethodCall(
            m_item.baseService(), QString::fromLatin1(path), QString::fromLatin1(interface),
            QString::fromLatin1(method));
        call.setArguments(arguments);
        return m_probe.call(call, QDBus::Block, kCallMs);
    }

  private:
    // Declared first, so the bus exists before the connections use its address and goes only after
    // everything else is destroyed.
    TestBus m_bus;
    // Unnamed placeholders until the constructor assigns the real connections.
    QDBusConnection m_item{QString()};
    QDBusConnection m_probe{QString()};
    std::shared_ptr<WindowEvents> m_seen = std::make_shared<WindowEvents>();
    std::unique_ptr<QtNotifyIcons> m_icons;
};

// Before any watcher, and with a watcher that has no host, the fallback shows the icon; "host" and
// "nohost" switch it, and ending the watcher returns it to the fallback. hostPresent traces true
// (assumed at start), false (no watcher), true, false, true (the commands), false (ended).
TEST(QtStatusNotifierItem, TheFallbackShowsTheIconUntilAHostAppearsAndAgainOnceItIsGone) {
    IconsOnBus icons;
    ASSERT_FALSE(icons.Address().isEmpty()) << "no dbus-daemon";
    ASSERT_TRUE(icons.Icon(NIM_ADD, "alice, 42 minutes remaining"));
    EXPECT_TRUE(icons.ShownBy(ShownBy::Fallback)) << "no watcher on the bus";

    ScriptedWatcher watcher(icons.Address(), {});
    // The icon was added before the watcher started, so this checks that the item registers with a
    // watcher that appears later.
    EXPECT_TRUE(watcher.Heard(icons.Registered()));
    EXPECT_TRUE(icons.ShownBy(ShownBy::Fallback)) << "a watcher without a host";
    watcher.Tell("host");
    EXPECT_TRUE(icons.ShownBy(ShownBy::Item));
    watcher.Tell("nohost");
    EXPECT_TRUE(icons.ShownBy(ShownBy::Fallback));
    watcher.Tell("host");
    EXPECT_TRUE(icons.ShownBy(ShownBy::Item));
    watcher.End();
    EXPECT_TRUE(icons.ShownBy(ShownBy::Fallback)) << "the watcher ended with its panel";
    // Xvfb has no X11 tray: the program hears when the host came and went
    // (taken to be there until the bus has answered).
    EXPECT_EQ(icons.Seen(&WindowEvents::hostPresent),
              (std::vector<bool>{true, false, true, false, true, false}));
}

TEST(QtStatusNotifierItem, EachNewWatcherHasTheItemRegistered) {
    struct Case {
        const char* name;
        bool takeover;  // the new watcher takes the name from the old one, which still runs
    };
    // Either way, the watcher that ends up holding the name must receive the item's registration
    // again.
    for (const Case& c : {Case{"the watcher ends and another starts", false},
                          Case{"another watcher takes the name over", true}}) {
        SCOPED_TRACE(c.name);
        IconsOnBus icons;
        ASSERT_FALSE(icons.Address().isEmpty()) << "no dbus-daemon";
        // Held through a pointer so it can be ended early; in the takeover case it runs until the
        // iteration ends.
        auto first = std::make_unique<ScriptedWatcher>(icons.Address(), QStringList{"--host"});
        // Waiting for "ready" means the watcher is on the bus before the icon is added.
        ASSERT_TRUE(first->Heard("ready"));
        ASSERT_TRUE(icons.Icon(NIM_ADD, "bob, 5 minutes remaining"));
        EXPECT_TRUE(first->Heard(icons.Registered()));
        EXPECT_TRUE(icons.ShownBy(ShownBy::Item));
        if (!c.takeover) {
            first->End();
        }
        // In the takeover case, "--replace" takes the name while the first watcher still runs.
        ScriptedWatcher second(icons.Address(), c.takeover ? QStringList{"--host", "--replace"}
                                                           : QStringList{"--host"});
        EXPECT_TRUE(second.Heard(icons.Registered()));
        EXPECT_TRUE(icons.ShownBy(ShownBy::Item));
    }
}

// A watcher that never answers leaves the question open: no icon of Qt's,
// which would ask it again and wait, and the window goes on answering. One
// that answers with an error has no host.
TEST(QtStatusNotifierItem, AWatcherThatDoesNotAnswerFreezesNothing) {
    struct Case {
        const char* mood;
        ShownBy by;
    };
    // A mute watcher leaves nothing shown; a broken one counts as no host, so the fallback shows.
    for (const Case& c : {Case{"--mute", ShownBy::Nothing}, Case{"--broken", ShownBy::Fallback}}) {
        SCOPED_TRACE(c.mood);
        IconsOnBus icons;
        ASSERT_FALSE(icons.Address().isEmpty()) << "no dbus-daemon";
        ScriptedWatcher watcher(icons.Address(), {QString::fromLatin1(c.mood)});
        ASSERT_TRUE(watcher.Heard("ready"));
        ASSERT_TRUE(icons.Icon(NIM_ADD, "dave, 8 minutes remaining"));
        // "asked" is printed once the item has put its question to the watcher.
        EXPECT_TRUE(watcher.Heard("asked"));
        EXPECT_TRUE(icons.ShownBy(c.by));
        // Must still succeed while the question is open, which shows the GUI thread is not held up
        // waiting on the watcher.
        EXPECT_TRUE(icons.Icon(NIM_MODIFY, "dave, 7 minutes remaining"));
        watcher.End();
        EXPECT_TRUE(icons.ShownBy(ShownBy::Fallback)) << "the watcher has gone";
    }
}

// Qt puts a tray icon of its own on the bus when it finds a host at its
// first one in the process: the program makes its fallback only while no host
// is there, so no icon of Qt's ever stands beside the program's item.
TEST(QtStatusNotifierItem, QtNeverPutsATrayIconOfItsOwnOnTheBus) {
    // A separate program, QUOTAMIN_NOTIFY_ICON_CHILD, runs so that its first tray icon is the
    // first in its process; it prints "item" or "fallback" as its icon changes hands.
    TestBus bus;
    ASSERT_FALSE(bus.Address().isEmpty()) << "no dbus-daemon";
    ScriptedWatcher watcher(bus.Address(), {"--host"});
    ASSERT_TRUE(watcher.Heard("ready"));
    BusProcess program(bus.Address(), QStringLiteral(QUOTAMIN_NOTIFY_ICON_CHILD), {});
    EXPECT_TRUE(program.Heard("item"));
    // nohost leads to "fallback", host to "item", then nohost to "fallback" again.
    for (const char* host : {"nohost", "host", "nohost"}) {
        watcher.Tell(host);
        EXPECT_TRUE(program.Heard(std::strcmp(host, "host") == 0 ? "item" : "fallback")) << host;
    }
    program.End();
    watcher.End();
    // Both processes have ended, so this is everything the watcher printed; a single "item " line
    // means only one item ever registered, even while fallbacks were made.
    const std::vector<std::string> printed = watcher.Printed();
    EXPECT_EQ(std::count_if(printed.begin(), printed.end(),
                            [](const std::string& line) { return line.starts_with("item "); }),
              1)
        << "only the program's own item registered";
}

// Reads an a(iiay): each icon's width, height and pixels.
struct Pixmap {
    // Width and height in pixels, then the raw bytes of one icon image.
    int width = 0, height = 0;
    QByteArray argb;
};
// Reads an array of (iiay) from the argument's current position and leaves it just past the array,
// which lets ToolTipTitle skip a tooltip's images.
std::vector<Pixmap> ReadPixmaps(const QDBusArgument& argument) {
    std::vector<Pixmap> pixmaps;
    argument.beginArray();
    while (!argument.atEnd()) {
        Pixmap pixmap;
        argument.beginStructure();
        argument >> pixmap.width >> pixmap.height >> pixmap.argb;
        argument.endStructure();
        pixmaps.push_back(pixmap);
    }
    argument.endArray();
    return pixmaps;
}

// A ToolTip is (sa(iiay)ss): icon name, images, title and text; the images are read and dropped,
// and the title, where the test expects the tip, is returned.
QString ToolTipTitle(const QVariant& value) {
    const QDBusArgument argument = value.value<QDBusArgument>();
    QString iconName, title, text;
    argument.beginStructure();
    argument >> iconName;
    ReadPixmaps(argument);
    argument >> title >> text;
    argument.endStructure();
    return title;
}

// GetAll on the item's own interface, asked through the probe as a panel would.
QVariantMap ItemProperties(IconsOnBus& icons) {
    const QDBusMessage reply = icons.Call("/StatusNotifierItem", "org.freedesktop.DBus.Properties",
                                          "GetAll", {QStringLiteral("org.kde.StatusNotifierItem")});
    return qdbus_cast<QVariantMap>(reply.arguments().value(0));
}

TEST(QtStatusNotifierItem, PanelsReadTheIconAndItsTipAndAClickReachesTheWindow) {
    IconsOnBus icons;
    ASSERT_FALSE(icons.Address().isEmpty()) << "no dbus-daemon";
    ScriptedWatcher watcher(icons.Address(), {"--host"});
    ASSERT_TRUE(watcher.Heard("ready"));
    ASSERT_TRUE(icons.Icon(NIM_ADD, "alice, 42 minutes remaining"));
    ASSERT_TRUE(watcher.Heard(icons.Registered()));
    ASSERT_TRUE(icons.ShownBy(ShownBy::Item));

    QVariantMap properties = ItemProperties(icons);
    EXPECT_EQ(properties.value("Category").toString(), "ApplicationStatus");
    EXPECT_EQ(properties.value("Id").toString(), "quotamin");
    EXPECT_EQ(properties.value("Title").toString(), "Quotamin");
    EXPECT_EQ(properties.value("Status").toString(), "Active");
    EXPECT_EQ(properties.value("IconName").toString(), "quotamin");
    EXPECT_EQ(properties.value("ItemIsMenu"), QVariant(false));
    EXPECT_EQ(properties.value("Menu").value<QDBusObjectPath>().path(), "/MenuBar");
    EXPECT_EQ(ToolTipTitle(properties.value("ToolTip")), "alice, 42 minutes remaining");
    const std::vector<Pixmap> pixmaps =
        ReadPixmaps(properties.value("IconPixmap").value<QDBusArgument>());
    ASSERT_FALSE(pixmaps.empty());
    for (const Pixmap& pixmap : pixmaps) {
        // Four bytes per pixel, so a 32x32 image holds 4096 bytes.
        ASSERT_EQ(pixmap.argb.size(), pixmap.width * pixmap.height * 4) << pixmap.width;
        // Opaque red, alpha first, as the network orders its bytes.
        EXPECT_EQ(pixmap.argb.left(4), QByteArray("\xFF\xFF\x00\x00", 4)) << pixmap.width;
    }

    // A minute later: the panel hears of the new tip, and reads it.
    ASSERT_TRUE(icons.Icon(NIM_MODIFY, "alice, 41 minutes remaining"));
    // After the tip changes, the watcher logs the NewToolTip signal with the sender's unique name,
    // and a fresh GetAll then returns the new title.
    EXPECT_TRUE(watcher.Heard("signal NewToolTip " + icons.ItemService()));
    EXPECT_EQ(ToolTipTitle(ItemProperties(icons).value("ToolTip")), "alice, 41 minutes remaining");

    // Both the primary and the secondary activation at (10, 20) must be answered, and each arrives
    // at the window as WM_LBUTTONDOWN.
    for (const char* click : {"Activate", "SecondaryActivate"}) {
        const QDBusMessage reply =
            icons.Call("/StatusNotifierItem", "org.kde.StatusNotifierItem", click, {10, 20});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << click;
    }
    EXPECT_TRUE(PollFor(
        "two clicks at the window",
        [&] {
            return icons.Seen(&WindowEvents::clicks) ==
                   std::vector<std::uint32_t>{WM_LBUTTONDOWN, WM_LBUTTONDOWN};
        },
        kGuiPatience));

    // A panel that draws no menu has the program show its own, on X11.
    icons.Call("/StatusNotifierItem", "org.kde.StatusNotifierItem", "ContextMenu", {10, 20});
    EXPECT_TRUE(PollFor(
        "the icon's menu open",
        [] {
            return OnGuiThread([] {
                       // Closes the menu it finds, so no popup is left open after the test.
                       QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                       if (menu == nullptr || menu->actions().isEmpty()) {
                           return false;
                       }
                       menu->close();
                       return true;
                   })
                .value_or(false);
        },
        kGuiPatience));
}

// What a layout entry holds that the test looks at.
struct Entry {
    // The id and the property map of one menu entry.
    int id = 0;
    QVariantMap properties;
};
// A GetLayout reply is (u, (ia{sv}av)) and the layout is its second argument. Only the root's
// direct children come back, in order; the root's own id and properties are read and dropped.
std::vector<Entry> LayoutEntries(const QDBusMessage& reply) {
    std::vector<Entry> entries;
    const QDBusArgument root = reply.arguments().value(1).value<QDBusArgument>();
    Entry top;
    root.beginStructure();
    root >> top.id >> top.properties;
    root.beginArray();
    while (!root.atEnd()) {
        QDBusVariant child;
        root >> child;
        const QDBusArgument item = child.variant().value<QDBusArgument>();
        Entry entry;
        item.beginStructure();
        item >> entry.id >> entry.properties;
        item.endStructure();
        entries.push_back(entry);
    }
    root.endArray();
    root.endStructure();
    return entries;
}

// An event as EventGroup takes it: (isvu).
struct MenuEvent {
    int id = 0;
    QString name;
};
// Writes (isvu), with a data variant of 0 and a timestamp of 0; the reader below reads both and
// drops them.
QDBusArgument& operator<<(QDBusArgument& argument, const MenuEvent& event) {
    argument.beginStructure();
    argument << event.id << event.name << QDBusVariant(0) << 0u;
    argument.endStructure();
    return argument;
}
const QDBusArgument& operator>>(const QDBusArgument& argument, MenuEvent& event) {
    QDBusVariant data;
    uint timestamp = 0;
    argument.beginStructure();
    argument >> event.id >> event.name >> data >> timestamp;
    argument.endStructure();
    return argument;
}

// No watcher runs, so the fallback shows, yet the menu answers on the bus all the same.
TEST(QtStatusNotifierItem, TheMenuListsTheEntriesAndRunsTheOneClickedWhateverElseIsSent) {
    IconsOnBus icons;
    ASSERT_FALSE(icons.Address().isEmpty()) << "no dbus-daemon";
    // Registering both types lets a QList<MenuEvent> go into a QVariant and be sent as a D-Bus
    // array.
    qDBusRegisterMetaType<MenuEvent>();
    qDBusRegisterMetaType<QList<MenuEvent>>();
    ASSERT_TRUE(icons.Icon(NIM_ADD, "carol, 3 minutes remaining"));
    ASSERT_TRUE(icons.ShownBy(ShownBy::Fallback));
    const char* menu = "com.canonical.dbusmenu";

    // Parent id 0, depth -1 for every level, and an empty property filter, which asks for all
    // properties.
    const QDBusMessage layout = icons.Call("/MenuBar", menu, "GetLayout", {0, -1, QStringList{}});
    ASSERT_EQ(layout.type(), QDBusMessage::ReplyMessage) << layout.errorMessage().toStdString();
    const std::vector<Entry> entries = LayoutEntries(layout);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].properties.value("label").toString(), "_About the probe...");
    EXPECT_EQ(entries[0].properties.value("enabled"), QVariant(true));
    EXPECT_EQ(entries[1].properties.value("type").toString(), "separator");
    EXPECT_EQ(entries[2].properties.value("label").toString(), "Fish & chips__");

    // Sends Event(id, name, data, timestamp) with a zero data variant and a zero timestamp.
    const auto event = [&](QVariant id, QVariant name) {
        return icons.Call("/MenuBar", menu, "Event",
                          {id, name, QVariant::fromValue(QDBusVariant(0)), 0u});
    };
    // Clicking the first entry runs its command, 16, at kWindow.
    EXPECT_EQ(event(entries[0].id, "clicked").type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(PollFor(
        "the entry's command",
        [&] { return icons.Seen(&WindowEvents::commands) == std::vector<std::uintptr_t>{16}; },
        kGuiPatience));

    // What a stranger on the bus may send: each is refused, or does nothing.
    icons.EnableMenu(false);
    // No reply is checked; the final check shows it ran nothing.
    event(entries[0].id, "clicked");  // while a modal window is in the way
    icons.EnableMenu(true);
    struct Stray {
        const char* what;
        const char* path;
        const char* interface;
        const char* method;
        QList<QVariant> arguments;
        bool refused;
    };
    // 100000 clicks on the first entry, for the EventGroup stray.
    const QList<MenuEvent> manyClicks(100000, MenuEvent{entries[0].id, "clicked"});
    // "refused" means an error reply is expected. The separator click and the unknown event name
    // get a plain reply but, as the final check shows, run nothing.
    const Stray strays[] = {
        {"an id past the entries",
         "/MenuBar",
         menu,
         "Event",
         {99, "clicked", QVariant::fromValue(QDBusVariant(0)), 0u},
         true},
        {"a negative id",
         "/MenuBar",
         menu,
         "Event",
         {-1, "clicked", QVariant::fromValue(QDBusVariant(0)), 0u},
         true},
        {"the separator",
         "/MenuBar",
         menu,
         "Event",
         {entries[1].id, "clicked", QVariant::fromValue(QDBusVariant(0)), 0u},
         false},
        {"an event of no name we know",
         "/MenuBar",
         menu,
         "Event",
         {entries[0].id, "pressed", QVariant::fromValue(QDBusVariant(0)), 0u},
         false},
        {"the id as text",
         "/MenuBar",
         menu,
         "Event",
         {"1", "clicked", QVariant::fromValue(QDBusVariant(0)), 0u},
         true},
        {"no arguments", "/MenuBar", menu, "Event", {}, true},
        {"a huge group of clicks",
         "/MenuBar",
         menu,
         "EventGroup",
         {QVariant::fromValue(manyClicks)},
         true},
        {"a layout under no entry", "/MenuBar", menu, "GetLayout", {7, -1, QStringList{}}, true},
        {"properties of a huge list of ids",
         "/MenuBar",
         menu,
         "GetGroupProperties",
         {QVariant::fromValue(QList<int>(100000, 1)), QStringList{}},
         true},
        {"a property of no entry", "/MenuBar", menu, "GetProperty", {99, "label"}, true},
        {"a huge list to show",
         "/MenuBar",
         menu,
         "AboutToShowGroup",
         {QVariant::fromValue(QList<int>(100000, 0))},
         true},
        {"a property set",
         "/MenuBar",
         "org.freedesktop.DBus.Properties",
         "Set",
         {menu, "Version", QVariant::fromValue(QDBusVariant(4u))},
         true},
        {"a click with text for coordinates",
         "/StatusNotifierItem",
         "org.kde.StatusNotifierItem",
         "Activate",
         {"x", "y"},
         true},
        {"an interface of no one's",
         "/StatusNotifierItem",
         "org.example.Nothing",
         "Activate",
         {1, 2},
         true},
        {"a property of no name",
         "/StatusNotifierItem",
         "org.freedesktop.DBus.Properties",
         "Get",
         {"org.kde.StatusNotifierItem", "Nothing"},
         true},
    };
    // Each stray is sent from the probe; its label goes into any failure message.
    for (const Stray& stray : strays) {
        const QDBusMessage reply =
            icons.Call(stray.path, stray.interface, stray.method, stray.arguments);
        EXPECT_EQ(reply.type(),
                  stray.refused ? QDBusMessage::ErrorMessage : QDBusMessage::ReplyMessage)
            << stray.what;
    }
    // Commands run in the order they came: once the last has run, all before it had their turn.
    EXPECT_EQ(event(entries[2].id, "clicked").type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(PollFor(
        "the last entry's command",
        [&] {
            return !icons.Seen(&WindowEvents::commands).empty() &&
                   icons.Seen(&WindowEvents::commands).back() == 32;
        },
        kGuiPatience));
    EXPECT_EQ(icons.Seen(&WindowEvents::commands), (std::vector<std::uintptr_t>{16, 32}));
    // No stray reached the click callback either, including the Activate with text coordinates.
    EXPECT_TRUE(icons.Seen(&WindowEvents::clicks).empty());
    // And the menu still answers.
    EXPECT_EQ(icons.Call("/MenuBar", menu, "GetLayout", {0, -1, QStringList{}}).type(),
              QDBusMessage::ReplyMessage);
}

// The desktop's notification service, python-dbusmock's template, on the
// test's bus: the calls it gets, each a line of its log.
class NotificationServer : public BusProcess {
  public:
    // Runs python-dbusmock with its notification_daemon template, which logs each call it receives
    // as a line in `log`.
    NotificationServer(const QString& address, std::string log)
        : BusProcess(address, QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-m"), QStringLiteral("dbusmock"),
                      QStringLiteral("--template"), QStringLiteral("notification_daemon"),
                      QStringLiteral("--logfile"), QString::fromStdString(log)}),
          m_log(std::move(log)) {}

    // Waits for a call whose line holds every one of `parts`.
    ::testing::AssertionResult Got(const std::vector<std::string>& parts) {
        // Each poll rereads the whole log from the start and succeeds on any line holding every
        // part; `last` keeps the last line read for the failure message, and `parts` must not be
        // empty since its first element names the wait.
        std::string last;
        const bool got =
            PollFor(
                "a call with " + parts.front(),
                [&] {
                    std::ifstream log(m_log);
                    for (std::string line; std::getline(log, line);) {
                        last = line;
                        if (std::all_of(parts.begin(), parts.end(), [&](const std::string& part) {
                                return line.find(part) != std::string::npos;
                            })) {
                            return true;
                        }
                    }
                    return false;
                },
                kGuiPatience)
                .
                operator bool();
        return got ? ::testing::AssertionSuccess()
                   : ::testing::AssertionFailure() << "the last call logged: " << last;
    }

  private:
    std::string m_log;
};

// GNOME without an extension shows no icon of any kind: the tooltip, with the
// minutes left, is one low-urgency notice kept up to date, until a panel
// shows the icon.
TEST(QtStatusNotifierItem, WhereNothingShowsTheIconItsTipIsAQuietNoticeUntilAHostComes) {
    // The notification server stands in for a desktop that shows no icon at all; no watcher runs.
    IconsOnBus icons;
    ASSERT_FALSE(icons.Address().isEmpty()) << "no dbus-daemon";
    quotamin::testing::TempDirectory directory;
    NotificationServer server(icons.Address(), directory.File("notices.log"));
    ASSERT_TRUE(icons.Icon(NIM_ADD, "carol, 9 minutes remaining"));
    // Notify with app name "Quotamin", replaces id 0 (a new notice), icon "quotamin", summary
    // "Quotamin" and the tip as body, plus resident and low-urgency hints and one default action.
    EXPECT_TRUE(
        server.Got({R"(Notify "Quotamin" 0 "quotamin" "Quotamin" "carol, 9 minutes remaining")",
                    R"("resident": True)", R"("urgency": 0)", R"(["default", "Show Quotamin"])"}));
    ASSERT_TRUE(icons.Icon(NIM_MODIFY, "carol, 8 minutes remaining"));
    // Replaces id 1, the id the first notice was given, so the notice is updated in place and not
    // shown a second time.
    EXPECT_TRUE(
        server.Got({R"(Notify "Quotamin" 1 "quotamin" "Quotamin" "carol, 8 minutes remaining")"}))
        << "in place of the first";

    // Once a watcher with a host appears, the item shows the icon and the notice it replaced is
    // closed.
    ScriptedWatcher watcher(icons.Address(), {"--host"});
    EXPECT_TRUE(icons.ShownBy(ShownBy::Item));
    EXPECT_TRUE(server.Got({"CloseNotification 1"})) << "a panel shows the icon now";
}

}  // namespace
}  // namespace quotamin::test
