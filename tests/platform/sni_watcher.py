#!/usr/bin/python3
"""A desktop's StatusNotifierWatcher, as the icons' test plays it on the
test's own session bus (DBUS_SESSION_BUS_ADDRESS).

Prints what it hears, a line each: "ready" once it owns the name,
"item <service> <sender>" for each registration, "signal <member> <sender>"
for each signal of a StatusNotifierItem. Reads commands, a line each: "host"
(a host registers, as a panel's does) and "nohost" (the host goes). Ends when
its input ends, or when another watcher takes its name over.

Options: --host     a host is there from the start
         --replace  take the name over from the watcher that has it
         --mute     never answers whether a host is there (prints "asked")
         --broken   answers that question with an error (prints "asked")
"""

import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

NAME = 'org.kde.StatusNotifierWatcher'
PATH = '/StatusNotifierWatcher'

INTROSPECTION = '''<node>
<interface name="org.kde.StatusNotifierWatcher">
<method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
<method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
<property name="RegisteredStatusNotifierItems" type="as" access="read"/>
<property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
<property name="ProtocolVersion" type="i" access="read"/>
<signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
<signal name="StatusNotifierHostRegistered"/>
<signal name="StatusNotifierHostUnregistered"/>
</interface>
<interface name="org.freedesktop.DBus.Properties">
<method name="Get"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>
<method name="GetAll"><arg type="s" direction="in"/><arg type="a{sv}" direction="out"/></method>
</interface>
<interface name="org.freedesktop.DBus.Introspectable">
<method name="Introspect"><arg type="s" direction="out"/></method>
</interface>
</node>'''


def say(*words):
    print(*words, flush=True)


class Watcher(dbus.service.Object):
    def __init__(self, bus, host):
        super().__init__(bus, PATH)
        self.items = []
        self.host = host
        self.mood = next((a for a in sys.argv if a in ('--mute', '--broken')), None)
        self.unanswered = []

    @dbus.service.method(NAME, in_signature='s', sender_keyword='sender')
    def RegisterStatusNotifierItem(self, service, sender=None):
        say('item', service, sender)
        self.items.append(str(service))
        self.StatusNotifierItemRegistered(service)

    @dbus.service.method(NAME, in_signature='s')
    def RegisterStatusNotifierHost(self, service):
        self.set_host(True)

    @dbus.service.signal(NAME, signature='s')
    def StatusNotifierItemRegistered(self, service):
        pass

    @dbus.service.signal(NAME, signature='')
    def StatusNotifierHostRegistered(self):
        pass

    @dbus.service.signal(NAME, signature='')
    def StatusNotifierHostUnregistered(self):
        pass

    def properties(self):
        return {
            'RegisteredStatusNotifierItems': dbus.Array(self.items, signature='s'),
            'IsStatusNotifierHostRegistered': dbus.Boolean(self.host),
            'ProtocolVersion': dbus.Int32(0),
        }

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature='ss', out_signature='v',
                         async_callbacks=('answer', 'fail'))
    def Get(self, interface, name, answer, fail):
        if name == 'IsStatusNotifierHostRegistered' and self.mood:
            say('asked')
            if self.mood == '--broken':
                fail(dbus.exceptions.DBusException(
                    'no such property', name='org.freedesktop.DBus.Error.InvalidArgs'))
            else:
                self.unanswered.append(answer)
            return
        answer(self.properties()[str(name)])

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature='s', out_signature='a{sv}')
    def GetAll(self, interface):
        return self.properties()

    # Its description, properties too, which Qt's own tray reads through.
    @dbus.service.method(dbus.INTROSPECTABLE_IFACE, out_signature='s')
    def Introspect(self):
        return INTROSPECTION

    def set_host(self, host):
        self.host = host
        if host:
            self.StatusNotifierHostRegistered()
        else:
            self.StatusNotifierHostUnregistered()


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    loop = GLib.MainLoop()
    watcher = Watcher(bus, '--host' in sys.argv)

    def item_signal(*args, member=None, sender=None):
        say('signal', member, sender)

    bus.add_signal_receiver(item_signal, dbus_interface='org.kde.StatusNotifierItem',
                            member_keyword='member', sender_keyword='sender')
    bus.add_signal_receiver(lambda name: loop.quit() if name == NAME else None, 'NameLost',
                            'org.freedesktop.DBus', 'org.freedesktop.DBus',
                            '/org/freedesktop/DBus')

    def command(source, condition):
        line = sys.stdin.readline()
        if not line:
            loop.quit()
            return False
        watcher.set_host(line.strip() == 'host')
        return True

    GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, command)
    flags = dbus.bus.NAME_FLAG_ALLOW_REPLACEMENT | dbus.bus.NAME_FLAG_DO_NOT_QUEUE
    if '--replace' in sys.argv:
        flags |= dbus.bus.NAME_FLAG_REPLACE_EXISTING
    if bus.request_name(NAME, flags) != dbus.bus.REQUEST_NAME_REPLY_PRIMARY_OWNER:
        say('taken')
        return 1
    say('ready')
    loop.run()
    return 0


if __name__ == '__main__':
    sys.exit(main())
