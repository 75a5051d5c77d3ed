"""One connection to the service, made by a process that runs as the user
whose calls it makes. It reads requests as JSON lines on its input and writes
each reply, and each signal the service sends it, as a JSON line:

  {"id": 1, "method": "Login", "signature": "s", "args": ["pw"]}
      -> {"id": 1, "reply": [true]} or {"id": 1, "error": NAME, "message": TEXT}
  {"id": 2, "method": "Login", "signature": "s", "args": ["pw"], "vanish": true}
      sends the call and ends the process at once, without waiting
  signals -> {"signal": NAME, "args": [...]}

It also listens for every signal of the service's interface, whoever it is
meant for, so that a signal sent to all would be seen."""

import json
import os
import sys

import dbus
import dbus.lowlevel
import dbus.mainloop.glib
from gi.repository import GLib

NAME = 'org.quotamin.Ration1'
PATH = '/org/quotamin/Ration1'


def plain(value):
    if isinstance(value, dbus.Boolean):
        return bool(value)
    if isinstance(value, (dbus.Int32, dbus.UInt32, dbus.Int64, dbus.UInt64, dbus.Int16,
                          dbus.UInt16, dbus.Byte)):
        return int(value)
    if isinstance(value, (dbus.String, dbus.ObjectPath)):
        return str(value)
    if isinstance(value, (dbus.Array, dbus.Struct, list, tuple)):
        return [plain(item) for item in value]
    return value


def emit(record):
    sys.stdout.write(json.dumps(record) + '\n')
    sys.stdout.flush()


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.bus.BusConnection(sys.argv[1])
    loop = GLib.MainLoop()

    def on_signal(*args, **keywords):
        emit({'signal': keywords['member'], 'args': [plain(a) for a in args]})

    bus.add_signal_receiver(on_signal, dbus_interface=NAME, member_keyword='member')

    pending = b''

    def on_input(fd, condition):
        nonlocal pending
        data = os.read(fd, 65536)
        if not data:
            loop.quit()
            return False
        pending += data
        while b'\n' in pending:
            line, pending = pending.split(b'\n', 1)
            handle(json.loads(line))
        return True

    def handle(request):
        if request.get('vanish'):
            message = dbus.lowlevel.MethodCallMessage(NAME, PATH, NAME, request['method'])
            if request['signature']:
                message.append(signature=request['signature'], *request['args'])
            bus.send_message(message)
            bus.flush()
            os._exit(0)
        try:
            reply = bus.call_blocking(NAME, PATH, request.get('interface', NAME),
                                      request['method'], request['signature'],
                                      request['args'], timeout=20)
            if reply is None:
                reply = []
            elif not isinstance(reply, tuple):
                reply = [reply]
            emit({'id': request['id'], 'reply': plain(list(reply))})
        except dbus.exceptions.DBusException as error:
            emit({'id': request['id'], 'error': error.get_dbus_name(),
                  'message': error.get_dbus_message()})

    GLib.io_add_watch(0, GLib.IO_IN | GLib.IO_HUP, on_input)
    emit({'ready': bus.get_unique_name()})
    loop.run()


main()
