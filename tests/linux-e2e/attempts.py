"""What a rationed user may try against the books, run as that user: changes
to the service's files, and calls to the service on the system bus. One
request per line on standard input, one JSON answer per line on standard
output: "done" where the attempt went through, else the error's name (an
errno name, or the D-Bus error's name)."""

import errno
import json
import os
import sys

import dbus

SERVICE = 'org.quotamin.Ration1'
PATH = '/org/quotamin/Ration1'
# The user's own files, on the same file system as /var/lib and /var/log so
# that a rename or link is refused for its rights, not for crossing devices.
SCRATCH = '/var/tmp/quotamin-e2e-%d' % os.getuid()
RECORD = bytes(20)


def scratch_file(name):
    path = os.path.join(SCRATCH, name)
    if os.path.lexists(path):
        os.unlink(path)
    with open(path, 'wb') as file:
        file.write(RECORD)
    return path


def scratch_link(name, target):
    path = os.path.join(SCRATCH, name)
    if os.path.lexists(path):
        os.unlink(path)
    os.symlink(target, path)
    return path


def try_file(how, path):
    if how == 'write':
        descriptor = os.open(path, os.O_WRONLY)
        try:
            os.write(descriptor, RECORD)
        finally:
            os.close(descriptor)
    elif how == 'append':
        with open(path, 'ab') as file:
            file.write(b'01/01/99 00:00:00: OnTimer elapsed=1\r\n')
    elif how == 'truncate':
        os.truncate(path, 0)
    elif how == 'delete':
        os.unlink(path)
    elif how == 'rename over':
        os.rename(scratch_file('record'), path)
    elif how == 'symlink over':
        os.rename(scratch_link('link', scratch_file('target')), path)
    elif how == 'rename away':
        os.rename(path, os.path.join(SCRATCH, 'taken'))
    elif how == 'hard link':
        target = os.path.join(SCRATCH, 'linked')
        if os.path.lexists(target):
            os.unlink(target)
        os.link(path, target)
    elif how == 'chmod':
        os.chmod(path, 0o666)
    elif how == 'create':
        os.close(os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644))
    else:
        raise ValueError('unknown file attempt ' + how)


def to_dbus(signature, values):
    kinds = {'s': dbus.String, 'i': dbus.Int32, 'b': dbus.Boolean, 'u': dbus.UInt32}
    return [kinds[kind](value) for kind, value in zip(signature, values)]


def handle(request):
    if request['op'] == 'file':
        try:
            try_file(request['how'], request['path'])
        except OSError as error:
            return errno.errorcode.get(error.errno, str(error.errno))
        return 'done'
    bus = dbus.bus.BusConnection(os.environ['DBUS_SYSTEM_BUS_ADDRESS'])
    try:
        if request['op'] == 'call':
            bus.call_blocking(SERVICE, PATH, SERVICE, request['method'], request['signature'],
                              to_dbus(request['signature'], request['args']), timeout=10)
        elif request['op'] == 'own':
            bus.request_name(request['name'], dbus.bus.NAME_FLAG_DO_NOT_QUEUE)
        else:
            raise ValueError('unknown request ' + request['op'])
    except dbus.DBusException as error:
        return error.get_dbus_name()
    finally:
        bus.close()
    return 'done'


def main():
    os.makedirs(SCRATCH, mode=0o700, exist_ok=True)
    for line in sys.stdin:
        try:
            answer = {'ok': handle(json.loads(line))}
        except Exception as error:  # Goes back to the story to report.
            answer = {'error': '%s: %s' % (type(error).__name__, error)}
        sys.stdout.write(json.dumps(answer) + '\n')
        sys.stdout.flush()


if __name__ == '__main__':
    main()
