/*
 * Exports the program's icon as a StatusNotifierItem on a D-Bus connection, exported for as long
 * as the object lives. Calls on the object are answered by Answer: it serves properties that
 * Properties rebuilds from the current state, and it posts clicks and menu requests to the Host
 * through the event loop. The Set methods store the icon images, the tooltip and the status, and
 * emit the matching signal only when the value differs, so panels re-read the properties only
 * after a real change. The icon is drawn at fixed sizes, and each image becomes an (iiay)
 * structure of big-endian ARGB32 bytes through the marshalling operators declared here.
 */
#include "platform/qt/StatusNotifierItemQt.h"

#include <QtCore/QTimer>
#include <QtCore/QtEndian>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusMetaType>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusVariant>

namespace quotamin {

namespace {

// Used as the interface of every emitted signal, and as the only interface whose properties Get
// and GetAll will answer.
constexpr const char* kInterface = "org.kde.StatusNotifierItem";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";
// The sizes the panels draw an icon at, small to large.
constexpr int kIconSizes[] = {16, 22, 24, 32, 48};

// One size of the icon: (iiay), ARGB32 in network byte order.
struct Pixmap {
    // Pixel sizes. argb holds width*height*4 bytes, row by row from the top.
    int width = 0;
    int height = 0;
    QByteArray argb;
};

// Writes the fields in the (iiay) order. It must mirror operator>>, since qDBusRegisterMetaType
// needs both directions.
QDBusArgument& operator<<(QDBusArgument& argument, const Pixmap& pixmap) {
    argument.beginStructure();
    argument << pixmap.width << pixmap.height << pixmap.argb;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, Pixmap& pixmap) {
    argument.beginStructure();
    argument >> pixmap.width >> pixmap.height >> pixmap.argb;
    argument.endStructure();
    return argument;
}

// (sa(iiay)ss): icon name, icon, title, text.
struct ToolTip {
    // Only the title carries text. The icon list is sent empty, and the panel falls back to the
    // icon name.
    QString iconName;
    QList<Pixmap> icon;
    QString title;
    QString text;
};

QDBusArgument& operator<<(QDBusArgument& argument, const ToolTip& tip) {
    argument.beginStructure();
    argument << tip.iconName << tip.icon << tip.title << tip.text;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, ToolTip& tip) {
    argument.beginStructure();
    argument >> tip.iconName >> tip.icon >> tip.title >> tip.text;
    argument.endStructure();
    return argument;
}

// Must run before Properties wraps these types in a QVariant for marshalling, so the constructor
// calls it before exporting the object.
void RegisterTypes() {
    qDBusRegisterMetaType<Pixmap>();
    qDBusRegisterMetaType<QList<Pixmap>>();
    qDBusRegisterMetaType<ToolTip>();
}

// QIcon::pixmap may return a pixmap smaller than asked, never larger, so only exact matches are
// kept. An icon with only 16 and 22 pixel versions yields two images, and a null icon yields an
// empty list. ARGB32 makes each pixel one 32-bit 0xAARRGGBB word, not premultiplied.
QList<QImage> Images(const QIcon& icon) {
    QList<QImage> images;
    for (const int size : kIconSizes) {
        const QImage image =
            icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32);
        if (!image.isNull() && image.width() == size && image.height() == size) {
            images.append(image);
        }
    }
    return images;
}

// Rewrites each 32-bit pixel word as four bytes, most significant first, so panels read A, R, G, B
// whatever the host's byte order.
QList<Pixmap> Pixmaps(const QList<QImage>& images) {
    QList<Pixmap> pixmaps;
    for (const QImage& image : images) {
        Pixmap pixmap{image.width(), image.height(), {}};
        // Widened before multiplying so the size cannot overflow int. A 48x48 image gives 9216
        // bytes.
        pixmap.argb.resize(static_cast<qsizetype>(image.width()) * image.height() * 4);
        char* out = pixmap.argb.data();
        for (int y = 0; y < image.height(); ++y) {
            const auto* line = reinterpret_cast<const quint32*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                // A pixel 0xFF102030 becomes the bytes FF 10 20 30.
                qToBigEndian(line[x], out);
                out += 4;
            }
        }
        pixmaps.append(pixmap);
    }
    return pixmaps;
}

}  // namespace

// m_menu is built from m_bus and m_host.menu, so it relies on the base class and m_host being
// initialised before it.
StatusNotifierItem::StatusNotifierItem(QDBusConnection bus, Host host)
    : BusObject(std::move(bus)), m_host(std::move(host)), m_menu(m_bus, m_host.menu) {
    RegisterTypes();
    // Every call to kPath on this connection now reaches this object, until the destructor
    // unregisters the path.
    m_bus.registerVirtualObject(QString::fromLatin1(kPath), this);
}

StatusNotifierItem::~StatusNotifierItem() {
    m_bus.unregisterObject(QString::fromLatin1(kPath));
}

// Comparing the rendered images means that re-setting an unchanged icon emits nothing.
void StatusNotifierItem::SetIcon(const QIcon& icon) {
    QList<QImage> images = Images(icon);
    if (images != m_images) {
        m_images = std::move(images);
        Emit("NewIcon");
    }
}

void StatusNotifierItem::SetToolTip(const QString& text) {
    if (text != m_toolTip) {
        m_toolTip = text;
        Emit("NewToolTip");
    }
}

// The signal's argument is read from Properties after m_active is updated, so it carries the new
// "Active" or "Passive".
void StatusNotifierItem::SetActive(bool active) {
    if (active != m_active) {
        m_active = active;
        Emit("NewStatus", {Properties().value(QStringLiteral("Status"))});
    }
}

// The signal goes out from kPath on kInterface, which is where the panels listen for the item's
// changes.
void StatusNotifierItem::Emit(const char* signal, const QList<QVariant>& arguments) {
    QDBusMessage message = QDBusMessage::createSignal(
        QString::fromLatin1(kPath), QString::fromLatin1(kInterface), QString::fromLatin1(signal));
    message.setArguments(arguments);
    m_bus.send(message);
}

// With this object as the context, the action is dropped if the item is destroyed before the event
// loop runs it.
void StatusNotifierItem::Later(std::function<void()> action) {
    // What a click does may open a modal window: it runs once the call is answered.
    QTimer::singleShot(0, this, std::move(action));
}

// Rebuilt on every Get, GetAll and status change, so the answers always match the current images,
// tooltip and status.
QVariantMap StatusNotifierItem::Properties() const {
    const QList<Pixmap> pixmaps = Pixmaps(m_images);
    return {
        {QStringLiteral("Category"), QStringLiteral("ApplicationStatus")},
        {QStringLiteral("Id"), QStringLiteral("quotamin")},
        {QStringLiteral("Title"), QStringLiteral("Quotamin")},
        {QStringLiteral("Status"), m_active ? QStringLiteral("Active") : QStringLiteral("Passive")},
        {QStringLiteral("WindowId"), 0},
        {QStringLiteral("IconName"), QStringLiteral("quotamin")},
        // The icon is in the desktop's own theme, where the package installs it.
        {QStringLiteral("IconThemePath"), QString()},
        {QStringLiteral("IconPixmap"), QVariant::fromValue(pixmaps)},
        {QStringLiteral("OverlayIconName"), QString()},
        {QStringLiteral("OverlayIconPixmap"), QVariant::fromValue(QList<Pixmap>{})},
        {QStringLiteral("AttentionIconName"), QString()},
        {QStringLiteral("AttentionIconPixmap"), QVariant::fromValue(QList<Pixmap>{})},
        {QStringLiteral("AttentionMovieName"), QString()},
        {QStringLiteral("ToolTip"),
         QVariant::fromValue(ToolTip{QStringLiteral("quotamin"), {}, m_toolTip, QString()})},
        {QStringLiteral("ItemIsMenu"), false},
        {QStringLiteral("Menu"),
         QVariant::fromValue(QDBusObjectPath(QString::fromLatin1(DBusMenu::kPath)))},
    };
}

// Answers every call on the path, and no call can change state. Property reads return values.
// Activate and ContextMenu are answered at once, and their action runs later. Anything else gets
// an error. Example: Get("org.kde.StatusNotifierItem", "Status") replies with a variant holding
// "Active".
QDBusMessage StatusNotifierItem::Answer(const QDBusMessage& call) {
    const QString method = call.member();
    const QString signature = call.signature();
    const QList<QVariant> in = call.arguments();

    // Property calls for any other interface, or for unknown names, end in the InvalidArgs reply
    // below.
    if (call.interface() == QLatin1String(kProperties)) {
        if (method == QLatin1String("Get") && signature == QLatin1String("ss") &&
            in[0].toString() == QLatin1String(kInterface)) {
            const QVariantMap properties = Properties();
            // An unknown property name falls through to the InvalidArgs reply.
            if (properties.contains(in[1].toString())) {
                return call.createReply(
                    QVariant::fromValue(QDBusVariant(properties.value(in[1].toString()))));
            }
        }
        if (method == QLatin1String("GetAll") && signature == QLatin1String("s") &&
            in[0].toString() == QLatin1String(kInterface)) {
            return call.createReply(Properties());
        }
        if (method == QLatin1String("Set")) {
            return call.createErrorReply(QDBusError::PropertyReadOnly,
                                         QStringLiteral("The icon's properties are read-only."));
        }
        return call.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("No such property."));
    }
    // D-Bus allows method calls without an interface, so an empty one is treated as kInterface.
    if (!call.interface().isEmpty() && call.interface() != QLatin1String(kInterface)) {
        return call.createErrorReply(QDBusError::UnknownInterface, call.interface());
    }
    // Checking the signature first keeps in[0] and in[1] valid to read. Both kinds of click run
    // the same action.
    if ((method == QLatin1String("Activate") || method == QLatin1String("SecondaryActivate")) &&
        signature == QLatin1String("ii")) {
        Later([this] { m_host.activate(); });
        return call.createReply();
    }
    if (method == QLatin1String("ContextMenu") && signature == QLatin1String("ii")) {
        // The coordinates are copied out now, because the call's arguments are gone by the time
        // the action runs.
        Later([this, x = in[0].toInt(), y = in[1].toInt()] { m_host.contextMenu(x, y); });
        return call.createReply();
    }
    if (method == QLatin1String("Scroll") && signature == QLatin1String("is")) {
        return call.createReply();  // nothing to scroll through
    }
    return call.createErrorReply(QDBusError::UnknownMethod,
                                 QStringLiteral("No method %1(%2).").arg(method, signature));
}

// Static description of the interface. It must list the same properties as Properties, and the
// same methods and signatures that Answer accepts, or panels that introspect first will see a
// mismatch.
QString StatusNotifierItem::introspect(const QString&) const {
    return QStringLiteral(
        "<interface name=\"org.kde.StatusNotifierItem\">"
        "<property name=\"Category\" type=\"s\" access=\"read\"/>"
        "<property name=\"Id\" type=\"s\" access=\"read\"/>"
        "<property name=\"Title\" type=\"s\" access=\"read\"/>"
        "<property name=\"Status\" type=\"s\" access=\"read\"/>"
        "<property name=\"WindowId\" type=\"i\" access=\"read\"/>"
        "<property name=\"IconName\" type=\"s\" access=\"read\"/>"
        "<property name=\"IconThemePath\" type=\"s\" access=\"read\"/>"
        "<property name=\"IconPixmap\" type=\"a(iiay)\" access=\"read\"/>"
        "<property name=\"OverlayIconName\" type=\"s\" access=\"read\"/>"
        "<property name=\"OverlayIconPixmap\" type=\"a(iiay)\" access=\"read\"/>"
        "<property name=\"AttentionIconName\" type=\"s\" access=\"read\"/>"
        "<property name=\"AttentionIconPixmap\" type=\"a(iiay)\" access=\"read\"/>"
        "<property name=\"AttentionMovieName\" type=\"s\" access=\"read\"/>"
        "<property name=\"ToolTip\" type=\"(sa(iiay)ss)\" access=\"read\"/>"
        "<property name=\"ItemIsMenu\" type=\"b\" access=\"read\"/>"
        "<property name=\"Menu\" type=\"o\" access=\"read\"/>"
        "<method name=\"ContextMenu\"><arg name=\"x\" type=\"i\" direction=\"in\"/>"
        "<arg name=\"y\" type=\"i\" direction=\"in\"/></method>"
        "<method name=\"Activate\"><arg name=\"x\" type=\"i\" direction=\"in\"/>"
        "<arg name=\"y\" type=\"i\" direction=\"in\"/></method>"
        "<method name=\"SecondaryActivate\"><arg name=\"x\" type=\"i\" direction=\"in\"/>"
        "<arg name=\"y\" type=\"i\" direction=\"in\"/></method>"
        "<method name=\"Scroll\"><arg name=\"delta\" type=\"i\" direction=\"in\"/>"
        "<arg name=\"orientation\" type=\"s\" direction=\"in\"/></method>"
        "<signal name=\"NewTitle\"/><signal name=\"NewIcon\"/>"
        "<signal name=\"NewAttentionIcon\"/><signal name=\"NewOverlayIcon\"/>"
        "<signal name=\"NewToolTip\"/>"
        "<signal name=\"NewStatus\"><arg name=\"status\" type=\"s\"/></signal>"
        "</interface>");
}

}  // namespace quotamin
