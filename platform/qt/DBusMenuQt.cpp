/*
 * Serves a flat menu on the session bus in the com.canonical.dbusmenu form that desktop panels
 * read. Entries are numbered from 1 in the order SetEntries gives them, with 0 as the root that
 * holds them all; each change of the list raises the revision and sends LayoutUpdated. Whether the
 * entries are enabled comes from the host's enabled callback, read again by RefreshEnabled before
 * queries, which sends ItemsPropertiesUpdated when it changed. A click reaches the host's chosen
 * callback later from the event loop, once the call that carried it is answered. Lists from
 * callers are capped at kMostInOneCall while they are read.
 */
#include "platform/qt/DBusMenuQt.h"

#include <QtCore/QTimer>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusMetaType>
#include <QtDBus/QDBusVariant>
#include <optional>

#include "platform/Messages.h"
#include "platform/qt/AnsiText.h"

namespace quotamin {

namespace {

// The menu interface served, and the standard properties interface whose Get and GetAll report the
// menu's own properties.
constexpr const char* kInterface = "com.canonical.dbusmenu";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";
// More ids, names or events than a menu of a few entries ever needs in one
// call: a longer list is a stranger's, and is refused before it is read.
constexpr int kMostInOneCall = 256;

// One entry and, for the root, the entries under it: (ia{sv}av).
struct LayoutItem {
    // The entry's id: 0 for the root, else its place in the entry list plus one.
    int id = 0;
    QVariantMap properties;
    // Each child is a LayoutItem wrapped in a variant, as the av of the signature requires.
    QList<QDBusVariant> children;
};

QDBusArgument& operator<<(QDBusArgument& argument, const LayoutItem& item) {
    argument.beginStructure();
    argument << item.id << item.properties;
    // The element type is given so that an empty list of children still has the av signature.
    argument.beginArray(QMetaType::fromType<QDBusVariant>());
    for (const QDBusVariant& child : item.children) {
        argument << child;
    }
    argument.endArray();
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, LayoutItem& item) {
    // Only ever sent; read for the type system's sake.
    argument.beginStructure();
    argument >> item.id >> item.properties;
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        item.children.append(child);
    }
    argument.endArray();
    argument.endStructure();
    return argument;
}

// An entry's properties: (ia{sv}).
struct ItemProperties {
    int id = 0;
    QVariantMap properties;
};

QDBusArgument& operator<<(QDBusArgument& argument, const ItemProperties& item) {
    argument.beginStructure();
    argument << item.id << item.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, ItemProperties& item) {
    argument.beginStructure();
    argument >> item.id >> item.properties;
    argument.endStructure();
    return argument;
}

// The properties an entry no longer has: (ias).
struct RemovedProperties {
    int id = 0;
    QStringList names;
};

QDBusArgument& operator<<(QDBusArgument& argument, const RemovedProperties& item) {
    argument.beginStructure();
    argument << item.id << item.names;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, RemovedProperties& item) {
    argument.beginStructure();
    argument >> item.id >> item.names;
    argument.endStructure();
    return argument;
}

// Both operators of each type must exist for this registration; the list types are registered too,
// since replies and signals carry them as arrays.
void RegisterTypes() {
    qDBusRegisterMetaType<LayoutItem>();
    qDBusRegisterMetaType<ItemProperties>();
    qDBusRegisterMetaType<QList<ItemProperties>>();
    qDBusRegisterMetaType<RemovedProperties>();
    qDBusRegisterMetaType<QList<RemovedProperties>>();
}

// The menu's mnemonic marks as the panels read them: Windows marks the key
// with '&' and writes '&&' for an ampersand, the panels mark it with '_'.
QString Label(const std::string& text) {
    const QString windows = FromAnsi(text);
    QString label;
    // Each '&&' becomes '&', a lone '&' (even the last character) becomes '_', and an '_' of the
    // text is doubled so it is not taken as a mark: "Save && &quit_now" gives "Save & _quit__now".
    for (qsizetype i = 0; i < windows.size(); ++i) {
        const QChar c = windows[i];
        if (c == QLatin1Char('&')) {
            if (i + 1 < windows.size() && windows[i + 1] == QLatin1Char('&')) {
                label += QLatin1Char('&');
                ++i;
            } else {
                label += QLatin1Char('_');
            }
        } else if (c == QLatin1Char('_')) {
            label += QStringLiteral("__");
        } else {
            label += c;
        }
    }
    return label;
}

// The ids of an array of int, or nothing when the list is longer than `most`.
std::optional<QList<int>> ReadIds(const QVariant& value, int most) {
    QList<int> ids;
    if (!value.canConvert<QDBusArgument>()) {
        return ids;  // an empty array arrives as nothing to read
    }
    const QDBusArgument argument = value.value<QDBusArgument>();
    bool tooMany = false;
    argument.beginArray();
    while (!argument.atEnd()) {
        // The limit is checked before each read: with most at 256, a 257th id stops the reading
        // and the whole list is refused.
        if (ids.size() >= most) {
            tooMany = true;
            break;
        }
        int id = 0;
        argument >> id;
        ids.append(id);
    }
    // Ends the reading even of a list left unread: the reader holds the message until then.
    argument.endArray();
    if (tooMany) {
        return std::nullopt;
    }
    return ids;
}

// Every refusal is an InvalidArgs error carrying the reason.
QDBusMessage Refused(const QDBusMessage& call, const QString& why) {
    return call.createErrorReply(QDBusError::InvalidArgs, why);
}

}  // namespace

DBusMenu::DBusMenu(QDBusConnection bus, Host host)
    : BusObject(std::move(bus)), m_host(std::move(host)) {
    // The types are registered before the object is, so even the first call can be marshalled.
    RegisterTypes();
    m_bus.registerVirtualObject(QString::fromLatin1(kPath), this);
}

DBusMenu::~DBusMenu() {
    m_bus.unregisterObject(QString::fromLatin1(kPath));
}

void DBusMenu::SetEntries(const std::vector<MenuItem>& entries) {
    // An unchanged list sends nothing and keeps the revision.
    if (entries == m_entries) {
        return;
    }
    m_entries = entries;
    ++m_revision;
    QDBusMessage updated =
        QDBusMessage::createSignal(QString::fromLatin1(kPath), QString::fromLatin1(kInterface),
                                   QStringLiteral("LayoutUpdated"));
    // The new revision and parent 0: the whole menu under the root is to be read again.
    updated << m_revision << 0;
    m_bus.send(updated);
}

bool DBusMenu::Valid(int id) const {
    // Ids from 0 up to the number of entries are valid: with three entries, 0 to 3; 4 or any
    // negative id is not.
    return id >= 0 && static_cast<std::size_t>(id) <= m_entries.size();
}

// Expects an id that Valid accepts, since an entry's id indexes the list directly.
QVariantMap DBusMenu::Properties(int id, const QStringList& names) const {
    QVariantMap all;
    // The root only says that its children form a submenu; an entry is either a separator or a
    // label enabled as the host last said, and is always visible.
    if (id == 0) {
        all.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
    } else {
        const MenuItem& entry = m_entries[static_cast<std::size_t>(id - 1)];
        if ((entry.flags & MF_SEPARATOR) != 0) {
            all.insert(QStringLiteral("type"), QStringLiteral("separator"));
        } else {
            all.insert(QStringLiteral("label"), Label(entry.text));
            all.insert(QStringLiteral("enabled"), m_enabled);
        }
        all.insert(QStringLiteral("visible"), true);
    }
    // An empty list of names asks for every property; otherwise only the named ones the entry has
    // are given, and unknown names are dropped without error.
    if (names.isEmpty()) {
        return all;
    }
    QVariantMap some;
    for (const QString& name : names) {
        if (all.contains(name)) {
            some.insert(name, all.value(name));
        }
    }
    return some;
}

void DBusMenu::RefreshEnabled() {
    // Nothing is sent while the host's answer is unchanged.
    const bool enabled = m_host.enabled();
    if (enabled == m_enabled) {
        return;
    }
    m_enabled = enabled;
    QList<ItemProperties> updated;
    // Separators carry no enabled property, so only the other entries are listed, each with its
    // new value; no property is removed.
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if ((m_entries[i].flags & MF_SEPARATOR) == 0) {
            updated.append({static_cast<int>(i + 1), {{QStringLiteral("enabled"), m_enabled}}});
        }
    }
    QDBusMessage changed =
        QDBusMessage::createSignal(QString::fromLatin1(kPath), QString::fromLatin1(kInterface),
                                   QStringLiteral("ItemsPropertiesUpdated"));
    changed << QVariant::fromValue(updated) << QVariant::fromValue(QList<RemovedProperties>{});
    m_bus.send(changed);
}

void DBusMenu::Click(int id) {
    // The root and ids out of range do nothing.
    if (id <= 0 || !Valid(id)) {
        return;
    }
    const MenuItem& entry = m_entries[static_cast<std::size_t>(id - 1)];
    // A separator, or any entry while the host reports the menu disabled, ignores the click,
    // whatever the panel showed.
    if ((entry.flags & MF_SEPARATOR) != 0 || !m_host.enabled()) {
        return;
    }
    // The command may open a modal window: it runs once this call is answered.
    QTimer::singleShot(0, this, [this, command = entry.id] { m_host.chosen(command); });
}

QDBusMessage DBusMenu::Answer(const QDBusMessage& call) {
    // Each method is matched on name and signature together, so arguments are read from `in` only
    // where their count and types are known.
    const QString method = call.member();
    const QString signature = call.signature();
    const QList<QVariant> in = call.arguments();

    // Get answers one known property of the menu interface, GetAll answers all four, Set is
    // refused as read-only, and any other call here, or one naming another interface, is refused.
    if (call.interface() == QLatin1String(kProperties)) {
        const QVariantMap properties{{QStringLiteral("Version"), 3u},
                                     {QStringLiteral("Status"), QStringLiteral("normal")},
                                     {QStringLiteral("TextDirection"), QStringLiteral("ltr")},
                                     {QStringLiteral("IconThemePath"), QStringList{}}};
        if (method == QLatin1String("Get") && signature == QLatin1String("ss") &&
            in[0].toString() == QLatin1String(kInterface) &&
            properties.contains(in[1].toString())) {
            return call.createReply(
                QVariant::fromValue(QDBusVariant(properties.value(in[1].toString()))));
        }
        if (method == QLatin1String("GetAll") && signature == QLatin1String("s") &&
            in[0].toString() == QLatin1String(kInterface)) {
            return call.createReply(properties);
        }
        if (method == QLatin1String("Set")) {
            return call.createErrorReply(QDBusError::PropertyReadOnly,
                                         QStringLiteral("The menu's properties are read-only."));
        }
        return Refused(call, QStringLiteral("No such property."));
    }
    // A call that names no interface is taken as the menu's; one naming another is an unknown
    // interface.
    if (!call.interface().isEmpty() && call.interface() != QLatin1String(kInterface)) {
        return call.createErrorReply(QDBusError::UnknownInterface, call.interface());
    }

    // Only the root has children: depth 0 gives the parent alone, while any other depth, -1
    // included, adds every entry once, each without children.
    if (method == QLatin1String("GetLayout") && signature == QLatin1String("iias")) {
        const int parent = in[0].toInt();
        const int depth = in[1].toInt();
        const QStringList names = in[2].toStringList();
        if (!Valid(parent) || names.size() > kMostInOneCall) {
            return Refused(call, QStringLiteral("No such entry."));
        }
        // Refreshed before the properties are read, so the layout and any ItemsPropertiesUpdated
        // sent here agree with the host.
        RefreshEnabled();
        LayoutItem layout{parent, Properties(parent, names), {}};
        if (parent == 0 && depth != 0) {
            for (std::size_t i = 0; i < m_entries.size(); ++i) {
                const int id = static_cast<int>(i + 1);
                layout.children.append(
                    QDBusVariant(QVariant::fromValue(LayoutItem{id, Properties(id, names), {}})));
            }
        }
        return call.createReply({QVariant(m_revision), QVariant::fromValue(layout)});
    }
    if (method == QLatin1String("GetGroupProperties") && signature == QLatin1String("aias")) {
        const std::optional<QList<int>> ids = ReadIds(in[0], kMostInOneCall);
        const QStringList names = in[1].toStringList();
        if (!ids || names.size() > kMostInOneCall) {
            return Refused(call, QStringLiteral("Too many ids or names."));
        }
        RefreshEnabled();
        QList<ItemProperties> found;
        // An empty id list asks for every item: the root and each entry, from 0 up to the last
        // valid id.
        if (ids->isEmpty()) {
            for (int id = 0; Valid(id); ++id) {
                found.append({id, Properties(id, names)});
            }
        }
        // Unknown ids are skipped without error, and a repeated id is answered each time it
        // appears.
        for (const int id : *ids) {
            if (Valid(id)) {
                found.append({id, Properties(id, names)});
            }
        }
        return call.createReply(QVariant::fromValue(found));
    }
    if (method == QLatin1String("GetProperty") && signature == QLatin1String("is")) {
        const int id = in[0].toInt();
        const QVariantMap properties = Valid(id) ? Properties(id, {}) : QVariantMap{};
        // An unknown id gives an empty map, so it is refused with the same error as an unknown
        // property.
        if (!properties.contains(in[1].toString())) {
            return Refused(call, QStringLiteral("No such entry or property."));
        }
        return call.createReply(
            QVariant::fromValue(QDBusVariant(properties.value(in[1].toString()))));
    }
    if (method == QLatin1String("Event") && signature == QLatin1String("isvu")) {
        const int id = in[0].toInt();
        if (!Valid(id)) {
            return Refused(call, QStringLiteral("No such entry."));
        }
        // Only a click acts; any other event on a valid entry gets an empty reply.
        if (in[1].toString() == QLatin1String("clicked")) {
            Click(id);
        }
        return call.createReply();
    }
    if (method == QLatin1String("EventGroup") && signature == QLatin1String("a(isvu)")) {
        struct Event {
            int id;
            QString name;
        };
        QList<Event> events;
        // An empty array arrives as nothing to read, leaving no events and an empty list of errors
        // as the reply.
        if (in[0].canConvert<QDBusArgument>()) {
            const QDBusArgument argument = in[0].value<QDBusArgument>();
            bool tooMany = false;
            argument.beginArray();
            while (!argument.atEnd()) {
                if (events.size() >= kMostInOneCall) {
                    tooMany = true;
                    break;
                }
                Event event{};
                QDBusVariant data;
                uint timestamp = 0;
                argument.beginStructure();
                // The data and timestamp of each event are read only to move past them, and
                // dropped.
                argument >> event.id >> event.name >> data >> timestamp;
                argument.endStructure();
                events.append(event);
            }
            argument.endArray();
            if (tooMany) {
                return Refused(call, QStringLiteral("Too many events."));
            }
        }
        QList<int> errors;
        // Unknown ids are gathered as errors while the valid clicks still run; the root passes
        // Valid but Click ignores it.
        for (const Event& event : events) {
            if (!Valid(event.id)) {
                errors.append(event.id);
            } else if (event.name == QLatin1String("clicked")) {
                Click(event.id);
            }
        }
        // The call fails only when it had events and none of their ids was valid.
        if (!events.isEmpty() && errors.size() == events.size()) {
            return Refused(call, QStringLiteral("No such entries."));
        }
        return call.createReply(QVariant::fromValue(errors));
    }
    if (method == QLatin1String("AboutToShow") && signature == QLatin1String("i")) {
        if (!Valid(in[0].toInt())) {
            return Refused(call, QStringLiteral("No such entry."));
        }
        // The panel reads the layout again after the signal, when anything changed.
        RefreshEnabled();
        // false: the reply itself asks for no new reading of the layout.
        return call.createReply(false);
    }
    if (method == QLatin1String("AboutToShowGroup") && signature == QLatin1String("ai")) {
        const std::optional<QList<int>> ids = ReadIds(in[0], kMostInOneCall);
        if (!ids) {
            return Refused(call, QStringLiteral("Too many ids."));
        }
        RefreshEnabled();
        QList<int> errors;
        for (const int id : *ids) {
            if (!Valid(id)) {
                errors.append(id);
            }
        }
        // The first list, of ids whose layout must be fetched again, stays empty; the second gives
        // the unknown ids.
        return call.createReply({QVariant::fromValue(QList<int>{}), QVariant::fromValue(errors)});
    }
    // Any other name, or a known name with another signature, is an unknown method naming both.
    return call.createErrorReply(QDBusError::UnknownMethod,
                                 QStringLiteral("No method %1(%2).").arg(method, signature));
}

QString DBusMenu::introspect(const QString&) const {
    // The fixed description Qt hands out for the introspection calls that handleMessage leaves to
    // it, with the signatures Answer matches.
    return QStringLiteral(
        "<interface name=\"com.canonical.dbusmenu\">"
        "<property name=\"Version\" type=\"u\" access=\"read\"/>"
        "<property name=\"TextDirection\" type=\"s\" access=\"read\"/>"
        "<property name=\"Status\" type=\"s\" access=\"read\"/>"
        "<property name=\"IconThemePath\" type=\"as\" access=\"read\"/>"
        "<method name=\"GetLayout\"><arg type=\"i\" direction=\"in\"/>"
        "<arg type=\"i\" direction=\"in\"/><arg type=\"as\" direction=\"in\"/>"
        "<arg type=\"u\" direction=\"out\"/><arg type=\"(ia{sv}av)\" direction=\"out\"/></method>"
        "<method name=\"GetGroupProperties\"><arg type=\"ai\" direction=\"in\"/>"
        "<arg type=\"as\" direction=\"in\"/><arg type=\"a(ia{sv})\" direction=\"out\"/></method>"
        "<method name=\"GetProperty\"><arg type=\"i\" direction=\"in\"/>"
        "<arg type=\"s\" direction=\"in\"/><arg type=\"v\" direction=\"out\"/></method>"
        "<method name=\"Event\"><arg type=\"i\" direction=\"in\"/><arg type=\"s\" "
        "direction=\"in\"/><arg type=\"v\" direction=\"in\"/><arg type=\"u\" "
        "direction=\"in\"/></method>"
        "<method name=\"EventGroup\"><arg type=\"a(isvu)\" direction=\"in\"/>"
        "<arg type=\"ai\" direction=\"out\"/></method>"
        "<method name=\"AboutToShow\"><arg type=\"i\" direction=\"in\"/>"
        "<arg type=\"b\" direction=\"out\"/></method>"
        "<method name=\"AboutToShowGroup\"><arg type=\"ai\" direction=\"in\"/>"
        "<arg type=\"ai\" direction=\"out\"/><arg type=\"ai\" direction=\"out\"/></method>"
        "<signal name=\"ItemsPropertiesUpdated\"><arg type=\"a(ia{sv})\"/>"
        "<arg type=\"a(ias)\"/></signal>"
        "<signal name=\"LayoutUpdated\"><arg type=\"u\"/><arg type=\"i\"/></signal>"
        "<signal name=\"ItemActivationRequested\"><arg type=\"i\"/><arg type=\"u\"/></signal>"
        "</interface>");
}

}  // namespace quotamin
