"""The system service, quotamind, on a system bus of the test's own.

The bus is a real dbus-daemon with Debian's default policy of the system bus
and the service's own policy file; logind is python-dbusmock's template,
whose sessions the test adds and removes. Each case starts the service afresh
with a state directory and log of its own and a minute of a fraction of a
second. The users are real accounts made for the test (useradd, removed at the
end), and each connection is a client process running as its user.

Nothing is timed: every wait is for an event (a signal, a log line, a call on
the mock), and the minutes are compared with each other, never with a clock.
A user's minutes are read once the user's timer is held still by a login.

Run as root: /usr/bin/python3 tests/service/service_test.py --service PATH
Prints 'N passed, M failed' and exits non-zero on a failure."""

import argparse
import json
import os
import pwd
import queue
import random
import shutil
import signal
import string
import struct
import subprocess
import sys
import tempfile
import threading
import time
import traceback

import dbus

HERE = os.path.dirname(os.path.abspath(__file__))
POLICY = os.path.normpath(os.path.join(HERE, '..', '..', 'service', 'org.quotamin.Ration1.conf'))
PYTHON = '/usr/bin/python3'
NAME = 'org.quotamin.Ration1'
PATH = '/org/quotamin/Ration1'
ERROR = 'org.quotamin.Ration1.Error.'
MOCK = 'org.freedesktop.DBus.Mock'
MANAGER = 'org.freedesktop.login1.Manager'
TIMEOUT = 30
PASSWORD = 'quiltbay'

STILL = '\r\nYou still have %d minutes remaining before you will be logged off'
WARNING = '\r\nWARNING!!! You have just 5 minutes remaining before you will be logged off'
PANIC = '\r\nPANIC!!! You have only 1 minutes remaining - please log off now'
GRACE = ('\r\nSorry, no more time left - you have a one-minute grace period during which '
         'the administrator can login and change the settings.')
OUT = '\r\nSorry, no more time left - logging off right now'
DISABLED = '\r\nQuota-min is disabled.'
START_UP = ['==================== OnInitDialog ======================', 'TrayMessage, 0']


class Failure(Exception):
    pass


def check(condition, what, *details):
    if not condition:
        raise Failure(what + ''.join('\n    ' + repr(d) for d in details))


def wait_for(what, condition, timeout=TIMEOUT):
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure('timed out waiting for ' + what)
        time.sleep(0.02)


def today():
    return time.localtime().tm_mday


def other_day():
    return today() % 28 + 1


def record(enabled, allowed, remaining, logoff, day):
    """A settings file's bytes: five little-endian 32-bit numbers."""
    return struct.pack('<5i', enabled, allowed, remaining, logoff, day)


class Users:
    """Accounts made for the test, removed at its end."""

    def __init__(self, count):
        tag = ''.join(random.choice(string.ascii_lowercase) for _ in range(5))
        self.names = []
        for index in range(count):
            name = 'qsv%s%s' % (tag, string.ascii_lowercase[index])
            subprocess.run(['useradd', '--no-create-home', '--shell', '/usr/sbin/nologin',
                            name], check=True)
            self.names.append(name)
        self.accounts = [pwd.getpwnam(name) for name in self.names]
        for account in self.accounts:
            check(account.pw_uid >= 1000, 'a test user has a uid of 1000 or more', account)

    def remove(self):
        for name in self.names:
            subprocess.run(['userdel', name], stderr=subprocess.DEVNULL)


class Bus:
    """A dbus-daemon of the test's own with the mock logind on it."""

    def __init__(self, work):
        self.socket = os.path.join(work, 'system_bus_socket')
        self.address = 'unix:path=' + self.socket
        config = os.path.join(work, 'system-bus.conf')
        with open(os.path.join(HERE, 'system-bus.conf.in')) as template:
            text = template.read().replace('@SOCKET@', self.socket).replace('@POLICY@', POLICY)
        with open(config, 'w') as out:
            out.write(text)
        self.daemon = subprocess.Popen(['dbus-daemon', '--config-file=' + config, '--nofork'])
        wait_for('the bus', lambda: os.path.exists(self.socket))
        os.chmod(self.socket, 0o666)
        environment = dict(os.environ, DBUS_SYSTEM_BUS_ADDRESS=self.address)
        self.logind = subprocess.Popen(
            [PYTHON, '-m', 'dbusmock', '--system', '--template', 'logind'],
            env=environment, stdout=subprocess.DEVNULL)
        self.connection = dbus.bus.BusConnection(self.address)
        wait_for('the mock logind', lambda: self.has_owner('org.freedesktop.login1'))
        self.mock = self.connection.get_object('org.freedesktop.login1',
                                               '/org/freedesktop/login1')
        self.sessions = {}
        self.counter = 0

    def has_owner(self, name):
        return bool(self.connection.call_blocking(
            'org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus',
            'NameHasOwner', 's', [name]))

    def add_session(self, account, session_class='user', announce=True):
        self.counter += 1
        session_id = 'c%d' % self.counter
        path = self.mock.AddSession(session_id, 'seat0', dbus.UInt32(account.pw_uid),
                                    account.pw_name, True, dbus_interface=MOCK)
        if session_class != 'user':
            self.connection.get_object('org.freedesktop.login1', path).Set(
                'org.freedesktop.login1.Session', 'Class', session_class,
                dbus_interface='org.freedesktop.DBus.Properties')
        self.sessions[session_id] = path
        if announce:
            self.mock.EmitSignal(MANAGER, 'SessionNew', 'so', [session_id, path],
                                 dbus_interface=MOCK)
        return session_id

    def remove_session(self, session_id):
        path = self.sessions.pop(session_id)
        self.mock.RemoveObject(path, dbus_interface=MOCK)
        self.mock.EmitSignal(MANAGER, 'SessionRemoved', 'so', [session_id, path],
                             dbus_interface=MOCK)

    def remove_all_sessions(self):
        for session_id in list(self.sessions):
            self.remove_session(session_id)

    def calls(self, method):
        return [[plain(a) for a in args]
                for _, args in self.mock.GetMethodCalls(method, dbus_interface=MOCK)]

    def clear_calls(self):
        self.mock.ClearCalls(dbus_interface=MOCK)

    def stop(self):
        for process in (self.logind, self.daemon):
            process.terminate()
            process.wait(10)


def plain(value):
    if isinstance(value, dbus.Boolean):
        return bool(value)
    if isinstance(value, (dbus.UInt32, dbus.Int32)):
        return int(value)
    if isinstance(value, dbus.String):
        return str(value)
    return value


class CallError(Exception):
    def __init__(self, name, message):
        super().__init__(name + ': ' + message)
        self.name = name
        self.message = message


class Client:
    """One connection of one user (None: root), in a process of that user."""

    def __init__(self, case, account):
        options = {}
        if account is not None:
            options = dict(user=account.pw_uid, group=account.pw_gid, extra_groups=[])
        self.process = subprocess.Popen(
            [PYTHON, case.client_script, case.bus.address], stdin=subprocess.PIPE,
            stdout=subprocess.PIPE, env={'PATH': '/usr/bin:/bin'}, cwd='/', **options)
        self.lines = queue.Queue()
        self.replies = {}
        self.signals = []
        self.lock = threading.Lock()
        self.next_id = 0
        self.name = None
        threading.Thread(target=self._read, daemon=True).start()
        self.name = wait_for('a client connection', lambda: self.name)

    def _read(self):
        for line in self.process.stdout:
            message = json.loads(line)
            with self.lock:
                if 'ready' in message:
                    self.name = message['ready']
                elif 'signal' in message:
                    self.signals.append([message['signal'], message['args']])
                else:
                    self.replies[message['id']] = message

    def _send(self, request):
        self.process.stdin.write((json.dumps(request) + '\n').encode())
        self.process.stdin.flush()

    def call(self, method, signature='', *args, interface=NAME):
        self.next_id += 1
        request_id = self.next_id
        self._send({'id': request_id, 'method': method, 'signature': signature,
                    'args': list(args), 'interface': interface})
        reply = wait_for('the reply to ' + method,
                         lambda: self._take(request_id))
        if 'error' in reply:
            raise CallError(reply['error'], reply['message'])
        return reply['reply']

    def _take(self, request_id):
        with self.lock:
            return self.replies.pop(request_id, None)

    def refused(self, method, signature='', *args):
        """The error a call is refused with: (name, message)."""
        try:
            reply = self.call(method, signature, *args)
        except CallError as error:
            return error.name, error.message
        raise Failure('%s%r was not refused: %r' % (method, args, reply))

    def vanish_calling(self, method, signature='', *args):
        self._send({'id': 0, 'method': method, 'signature': signature, 'args': list(args),
                    'vanish': True})
        self.process.wait(TIMEOUT)

    def received(self, name=None):
        with self.lock:
            return [s for s in self.signals if name is None or s[0] == name]

    def wait_signal(self, what, predicate):
        """The index of the first signal that `predicate` accepts."""
        def found():
            for index, (name, args) in enumerate(self.received()):
                if predicate(name, args):
                    return index + 1
            return None
        return wait_for(what, found) - 1

    def close(self):
        if self.process.poll() is None:
            self.process.stdin.close()
            self.process.wait(TIMEOUT)


def status(text, tooltip, show=False, go_on=True):
    return ['StatusChanged', [text, show, go_on, tooltip]]


def remaining_tip(name, minutes):
    return '%s, %d minutes remaining' % (name, minutes)


class Case:
    """What one case has: the bus, the users, and a service of its own."""

    def __init__(self, suite):
        self.bus = suite.bus
        self.users = suite.users.accounts
        self.client_script = suite.client_script
        self.service_path = suite.service_path
        self.work = tempfile.mkdtemp(dir=suite.work)
        self.state = os.path.join(self.work, 'state')
        os.mkdir(self.state, 0o700)
        self.log = os.path.join(self.work, 'quotamin.log')
        self.service = None
        self.clients = []

    def start_service(self, minute_ms=200, grace_ms=300, state=None, passwd=None):
        """`passwd`: a file the service sees as /etc/passwd (bound over it in a
        mount namespace of the service's own), for accounts only it knows."""
        command = [self.service_path, '--bus', self.bus.address, '--state-dir',
                   state or self.state, '--log', self.log, '--minute-ms', str(minute_ms),
                   '--logoff-grace-ms', str(grace_ms)]
        if passwd is not None:
            command = ['unshare', '--mount', '--propagation', 'private', '--', 'sh', '-c',
                       'mount --bind "$0" /etc/passwd && exec "$@"', passwd] + command
        self.service = subprocess.Popen(command)
        wait_for('the service on the bus', lambda: self.bus.has_owner(NAME))
        return self.service

    def stop_service(self, signal_number=signal.SIGTERM):
        self.service.send_signal(signal_number)
        code = self.service.wait(TIMEOUT)
        wait_for('the service off the bus', lambda: not self.bus.has_owner(NAME))
        return code

    def client(self, account):
        client = Client(self, account)
        self.clients.append(client)
        return client

    def path(self, account):
        return os.path.join(self.state, 'qm-%s.dat' % account.pw_name)

    def write(self, account, data):
        with open(self.path(account), 'wb') as out:
            out.write(data)

    def read(self, account):
        with open(self.path(account), 'rb') as source:
            return source.read()

    def values(self, account):
        return struct.unpack('<5i', self.read(account))

    def log_lines(self):
        try:
            with open(self.log) as source:
                return [line.split(': ', 1)[1] for line in source.read().splitlines()]
        except FileNotFoundError:
            return []

    def ticks(self):
        return [line for line in self.log_lines() if line.startswith('OnTimer elapsed=')]

    def close(self):
        for client in self.clients:
            client.close()
        if self.service is not None and self.service.poll() is None:
            self.stop_service()
        self.bus.remove_all_sessions()
        self.bus.clear_calls()


# ---- the cases ----

def counting_with_one_session(case):
    ann = case.users[0]
    case.write(ann, record(1, 100, 50, 1, today()))
    case.start_service()
    watcher = case.client(ann)
    check(watcher.call('Attach') == [STILL % 50, False, True, remaining_tip(ann.pw_name, 50)],
          'Attach before the session gives the record as on disk')
    case.bus.add_session(ann)
    watcher.wait_signal('three minutes charged',
                        lambda n, a: n == 'StatusChanged' and a[3] == remaining_tip(
                            ann.pw_name, 47))
    check(watcher.call('Login', 's', PASSWORD) == [True], 'the login is accepted')
    charged = len(case.ticks())
    check(case.read(ann) == record(1, 100, 50 - charged, 1, today()),
          'each minute counted is charged and saved at once', case.read(ann), charged)
    lines = case.log_lines()
    check(lines[:2] == START_UP, 'a start-up\'s log lines', lines[:4])
    check(case.ticks() == ['OnTimer elapsed=%d' % n for n in range(1, charged + 1)],
          'the minutes are counted one by one', case.ticks())
    check(lines[2:4] == ['OnTimer elapsed=1', 'TrayMessage, 1'], 'a minute\'s log lines',
          lines)
    check(watcher.received()[0] == status(STILL % 50, remaining_tip(ann.pw_name, 50)),
          'the start-up\'s status', watcher.received()[:2])
    watcher.call('EndAdministration', 'b', False)
    case.bus.remove_all_sessions()
    wait_for('the end of the books', lambda: case.log_lines()[-1] == 'TrayMessage, 2')


def two_sessions_two_users_and_none(case):
    ann, ben, cat, dan = case.users[:4]
    for account in (ann, ben, cat):
        case.write(account, record(1, 200, 120, 1, today()))
    case.start_service()
    ann_client, ben_client = case.client(ann), case.client(ben)
    ann_client.call('Attach')
    ben_client.call('Attach')
    case.bus.add_session(ann)
    case.bus.add_session(ann)
    case.bus.add_session(ben)
    case.bus.add_session(dan, 'greeter')
    ben_client.wait_signal('ben\'s minutes charged',
                           lambda n, a: a and a[3] == remaining_tip(ben.pw_name, 112))
    check(ann_client.call('Login', 's', PASSWORD) == [True], 'ann\'s login')
    check(ben_client.call('Login', 's', PASSWORD) == [True], 'ben\'s login')
    ann_charged = 120 - case.values(ann)[2]
    ben_charged = 120 - case.values(ben)[2]
    check(abs(ann_charged - ben_charged) <= 2,
          'two sessions of one user count one minute per minute, as one session does',
          ann_charged, ben_charged)
    check(len(case.ticks()) == ann_charged + ben_charged, 'every minute counted is charged',
          len(case.ticks()), ann_charged, ben_charged)
    check(case.log_lines().count(START_UP[0]) == 2, 'one start-up per user')
    check(case.read(cat) == record(1, 200, 120, 1, today()),
          'a user without a session is not charged')
    check(not os.path.exists(case.path(dan)), 'a greeter session is not counted')


class Stranger:
    """An account that only the service's copy of /etc/passwd holds."""

    def __init__(self, uid):
        self.pw_uid = uid
        self.pw_name = 'qsvx%d' % uid


def many_sessions_at_once(case):
    """More sessions than the bus lets a connection have calls unanswered (the
    test's bus allows 72): every user is counted all the same."""
    strangers = [Stranger(50001 + n) for n in range(150)]
    passwd = os.path.join(case.work, 'passwd')
    with open('/etc/passwd') as source, open(passwd, 'w') as out:
        out.write(source.read())
        for account in strangers:
            out.write('%s:x:%d:%d::/nonexistent:/usr/sbin/nologin\n' % (
                account.pw_name, account.pw_uid, account.pw_uid))
    for account in strangers:
        case.bus.add_session(account, announce=False)
    case.start_service(minute_ms=600000, passwd=passwd)
    wait_for('every user\'s start-up',
             lambda: case.log_lines().count(START_UP[0]) == len(strangers))


def new_day(case):
    ann = case.users[0]
    case.write(ann, record(1, 30, 3, 1, other_day()))
    case.start_service()
    watcher = case.client(ann)
    check(watcher.call('GetStatus') == [STILL % 30, False, True, remaining_tip(ann.pw_name, 30)],
          'the status of a user not in session begins the new day, in memory')
    check(case.read(ann) == record(1, 30, 3, 1, other_day()),
          'a status asked for writes nothing')
    watcher.call('Attach')
    case.bus.add_session(ann)
    watcher.wait_signal('the start-up', lambda n, a: n == 'StatusChanged')
    check(watcher.received()[0] == status(STILL % 30, remaining_tip(ann.pw_name, 30)),
          'the new day starts with the daily allowance', watcher.received()[:1])
    watcher.call('Login', 's', PASSWORD)
    check(case.read(ann) == record(1, 30, 30 - len(case.ticks()), 1, today()),
          'the new day is saved with today\'s day', case.read(ann))


def warnings_and_log_off_ignored(case):
    ann, ben = case.users[:2]
    case.write(ann, record(1, 30, 6, 1, today()))
    case.start_service(grace_ms=300)
    watcher, other = case.client(ann), case.client(ben)
    watcher.call('Attach')
    other.call('Attach')
    case.bus.add_session(ann)
    watcher.wait_signal('the log-off request', lambda n, a: n == 'LogOffRequested')
    wait_for('logind asked to end the user\'s sessions after the grace',
             lambda: case.bus.calls('TerminateUser'))
    check(case.bus.calls('TerminateUser') == [[ann.pw_uid]], 'TerminateUser(uid)',
          case.bus.calls('TerminateUser'))
    check(not case.bus.calls('PowerOff'), 'no power-off')
    seen = [s for s in watcher.received() if s[0] == 'StatusChanged']
    shown = [args for _, args in seen if args[1]]
    tip = lambda m: remaining_tip(ann.pw_name, m)
    check(shown[:2] == [[WARNING, True, True, tip(5)], [WARNING, True, True, tip(5)]],
          'the warning at 5 comes to the front', shown)
    check([PANIC, True, True, tip(1)] in shown, 'the warning at 1 comes to the front', shown)
    check(seen[-1][1] == [OUT, True, False, tip(0)], 'the end\'s status', seen[-1])
    check(watcher.received()[-1] == ['LogOffRequested', []], 'the log-off request comes last',
          watcher.received()[-3:])
    check(other.received() == [], 'another user hears nothing of it', other.received())
    check(len(case.ticks()) == 6, 'six minutes, the last of which ends the session',
          case.ticks())


def log_off_through_the_desktop(case):
    ann = case.users[0]
    case.write(ann, record(1, 30, 1, 1, today()))
    case.start_service(grace_ms=600000)
    watcher = case.client(ann)
    watcher.call('Attach')
    session = case.bus.add_session(ann)
    watcher.wait_signal('the log-off request', lambda n, a: n == 'LogOffRequested')
    case.bus.remove_session(session)
    wait_for('the end of the books', lambda: case.log_lines()[-1:] == ['TrayMessage, 2'])
    check(not case.bus.calls('TerminateUser'), 'logind is not asked when the desktop logs off')


def log_off_without_a_desktop(case):
    ann = case.users[0]
    case.write(ann, record(1, 30, 0, 1, today()))
    case.start_service(grace_ms=600000)
    case.bus.add_session(ann)
    wait_for('logind asked at once', lambda: case.bus.calls('TerminateUser'))
    check(case.bus.calls('TerminateUser') == [[ann.pw_uid]], 'TerminateUser(uid)')
    check(len(case.ticks()) == 2, 'the grace minute: the end comes at the second tick',
          case.log_lines())
    check(case.read(ann) == record(1, 30, 0, 1, today()), 'nothing below zero')


def grace_minute(case):
    ann = case.users[0]
    case.write(ann, record(1, 30, 0, 0, today()))
    case.start_service()
    watcher = case.client(ann)
    watcher.call('Attach')
    case.bus.add_session(ann)
    wait_for('the power-off', lambda: case.bus.calls('PowerOff'))
    check(case.bus.calls('PowerOff') == [[False]], 'PowerOff(false) by the service')
    check(not case.bus.calls('TerminateUser'), 'no log-off')
    seen = [args for name, args in watcher.received() if name == 'StatusChanged']
    tip = remaining_tip(ann.pw_name, 0)
    check(seen[0] == [GRACE, True, True, tip], 'a start with nothing left: the grace', seen)
    check(seen[-1] == [OUT, True, False, tip], 'then the end', seen)
    check(watcher.received('LogOffRequested') == [], 'no log-off request for a power-off')


def administration(case):
    ann, ben, cat = case.users[:3]
    case.write(ann, record(1, 100, 90, 1, today()))
    case.write(ben, record(1, 100, 90, 1, today()))
    case.start_service()
    first, second, ben_client = case.client(ann), case.client(ann), case.client(ben)
    for client in (first, second, ben_client):
        client.call('Attach')
    case.bus.add_session(ann)
    case.bus.add_session(ben)
    denied = ERROR + 'AccessDenied'
    locked = [
        ('SetSettings', 'siibb', '', 100, 50, True, True),
        ('SetSettings', 'siibb', ben.pw_name, 100, 50, True, True),
        ('GetSettings', 's', ben.pw_name),
        ('ListUsers', ''),
        ('ChangePassword', 'sss', PASSWORD, 'x', 'x'),
        ('ResetPassword', 's', 'x'),
        ('EndAdministration', 'b', False),
    ]
    for call in locked:
        check(first.refused(*call)[0] == denied, 'locked: %s' % (call,))
    check(first.call('GetSettings', 's', '')[0] == ann.pw_name, 'one\'s own settings')
    check(first.call('Login', 's', 'wrong') == [False], 'a wrong password')
    check(first.call('Login', 's', PASSWORD.upper()) == [True], 'the password in capitals')
    # ann's minutes stand still while ben's go on.
    held = case.values(ann)[2]
    before = len(ben_client.received())
    ben_client.wait_signal('ben\'s three minutes',
                           lambda n, a: len(ben_client.received()) > before + 6)
    check(case.values(ann)[2] == held, 'no minute counts while the administration is open')
    check(first.call('SetSettings', 'siibb', '', 30, 20, True, False) == [],
          'own record changed')
    check(case.read(ann) == record(1, 30, 20, 0, today()), 'the file after the change')
    for call, problem in [(('SetSettings', 'siibb', '', 9, 20, True, True),
                           'Minutes allowed must be between 10 and 1440'),
                          (('SetSettings', 'siibb', '', 1441, 20, True, True),
                           'Minutes allowed must be between 10 and 1440'),
                          (('SetSettings', 'siibb', '', 30, 1, True, True),
                           'Minutes remaining today must be between 2 and 1440'),
                          (('SetSettings', 'siibb', '', 30, -5, True, True),
                           'Minutes remaining today must be between 2 and 1440')]:
        check(first.refused(*call) == (ERROR + 'InvalidValue', problem), 'refused: %r' % (call,))
    check(case.read(ann) == record(1, 30, 20, 0, today()), 'a refused value saves nothing')
    check(second.refused('SetSettings', 'siibb', '', 30, 20, True, True)[0] == denied,
          'another connection of the same user is still locked')
    check(first.refused('SetSettings', 'siibb', ben.pw_name, 30, 20, True, True)[0] == denied,
          'a login opens one\'s own record only')
    status_back = first.call('EndAdministration', 'b', False)
    check(status_back == [STILL % 20, False, True, remaining_tip(ann.pw_name, 20)],
          'the status when the administration ends', status_back)
    first.wait_signal('ann\'s minutes go on',
                      lambda n, a: a and a[3] == remaining_tip(ann.pw_name, 19))
    check(first.refused('SetSettings', 'siibb', '', 30, 20, True, True)[0] == denied,
          'the administration is closed again')

    check(second.call('Unlock', 's', PASSWORD) == [True], 'Unlock')
    listing = second.call('ListUsers')[0]
    names = [entry[0] for entry in listing]
    check(ann.pw_name in names and ben.pw_name in names and cat.pw_name in names,
          'every rationed account is listed', listing)
    check('root' not in names and 'daemon' not in names, 'system accounts are not', listing)
    cat_entry = listing[names.index(cat.pw_name)]
    check(cat_entry == [cat.pw_name, 120, 120, 0, 1, False], 'first-use defaults', cat_entry)
    check(listing[names.index(ben.pw_name)][5] is True, 'in session')
    check(not os.path.exists(case.path(cat)), 'listing writes no file')
    check(second.call('SetSettings', 'siibb', cat.pw_name, 40, 35, True, True) == [],
          'a user not in session')
    check(case.read(cat) == record(1, 40, 35, 1, today()), 'saved for the next session')
    check(second.call('GetSettings', 's', cat.pw_name) == [cat.pw_name, 40, 35, 1, 1],
          'read back')
    # A record that cannot be saved: the file's text comes back, nothing changes.
    os.remove(case.path(cat))
    os.mkdir(case.path(cat))
    check(second.refused('SetSettings', 'siibb', cat.pw_name, 50, 45, True, True) ==
          (ERROR + 'SaveFailed', case.path(cat) + " - Can't open file for writing"),
          'a save that fails says why')
    os.rmdir(case.path(cat))
    for call, error in [
            (('SetSettings', 'siibb', 'nosuchuser-xyz', 40, 35, True, True), 'NoSuchUser'),
            (('SetSettings', 'siibb', 'root', 40, 35, True, True), 'NotRationed'),
            (('GetSettings', 's', 'daemon'), 'NotRationed'),
            (('SetSettings', 'siibb', '../' + ann.pw_name, 40, 35, True, True), 'NoSuchUser')]:
        check(second.refused(*call)[0] == ERROR + error, 'refused: %r' % (call,))
    check(not os.path.exists(os.path.join(case.state, 'qm-root.dat')), 'no record for root')
    check(first.refused('ListUsers')[0] == denied, 'the unlock holds for its connection only')

    # Rationing switched off and on from the administrators' tool.
    second.call('SetSettings', 'siibb', ben.pw_name, 100, 80, False, True)
    check(case.values(ben)[0] == 0, 'switched off')
    second.call('SetSettings', 'siibb', ben.pw_name, 100, 80, True, True)
    ben_client.wait_signal('ben counted again',
                           lambda n, a: a and a[3] == remaining_tip(ben.pw_name, 79))

    # Rationing switched off in ann's own administration stops ann's timer;
    # switched on from the administrators' tool, it starts it again.
    first.call('Login', 's', PASSWORD)
    first.call('SetSettings', 'siibb', '', 30, 20, False, True)
    check(first.call('EndAdministration', 'b', False)[0] == DISABLED, 'disabled')
    second.call('SetSettings', 'siibb', ann.pw_name, 30, 15, True, True)
    first.wait_signal('ann counted again',
                      lambda n, a: a and a[3] == remaining_tip(ann.pw_name, 14))

    # "Shutdown Quotamin" in ann's administration.
    first.call('Login', 's', PASSWORD)
    stopped = first.call('EndAdministration', 'b', True)
    check(stopped[0] == DISABLED, 'not rationed any more', stopped)
    for client in (first, second):
        client.wait_signal('RationingStopped', lambda n, a: n == 'RationingStopped')
    lines = case.log_lines()
    check(lines.count('TrayMessage, 2') == 1 and
          lines[lines.index('TrayMessage, 2') - 1] == 'TrayMessage, 1',
          'the books of the session end as the Windows program ends', lines[-6:])
    left = case.values(ann)
    before = len(ben_client.received())
    ben_client.wait_signal('ben\'s minutes',
                           lambda n, a: len(ben_client.received()) > before + 4)
    check(case.values(ann) == left, 'ann is not charged any more')


def passwords(case):
    ann, ben = case.users[:2]
    case.start_service()
    first, second, other, root = (case.client(ann), case.client(ann), case.client(ben),
                                  case.client(None))
    for _ in range(4):
        check(first.call('Login', 's', 'wrong') == [False], 'the first wrong passwords count')
    for client, method in [(first, 'Login'), (second, 'Unlock'), (first, 'Unlock')]:
        name, message = client.refused(method, 's', PASSWORD)
        check(name == ERROR + 'TryLater', 'too early: not checked', name)
        seconds = int(message.split(' in ')[1].split()[0])
        check(message == 'Too many wrong passwords - try again in %d seconds' % seconds
              and 1 <= seconds <= 2, 'the wait told', message)
    check(other.call('Login', 's', 'wrong') == [False], 'another user is not slowed down')
    for _ in range(8):
        check(root.call('Unlock', 's', 'wrong') == [False], 'root is never slowed down')
    check(root.call('Unlock', 's', PASSWORD) == [True], 'root')


def password_changes(case):
    ann = case.users[0]
    case.start_service()
    user, root = case.client(ann), case.client(None)
    check(user.call('Login', 's', PASSWORD) == [True], 'the initial password')
    for arguments, error in [((PASSWORD.upper(), 'new one', 'new one'), 'OldPasswordWrong'),
                             ((PASSWORD, 'new one', 'New one'), 'PasswordMismatch'),
                             ((PASSWORD, '', ''), 'PasswordBlank')]:
        check(user.refused('ChangePassword', 'sss', *arguments)[0] == ERROR + error,
              'refused: %r' % (arguments,))
    check(user.call('ChangePassword', 'sss', PASSWORD, 'new one', 'new one') == [],
          'changed')
    check(user.call('Login', 's', PASSWORD) == [False], 'the old password no longer')
    check(user.call('Login', 's', 'NEW ONE') == [True], 'the new one, any letter case')
    check(user.refused('ResetPassword', 's', 'x')[0] == ERROR + 'AccessDenied',
          'ResetPassword is root\'s')
    check(root.refused('ResetPassword', 's', '')[0] == ERROR + 'PasswordBlank', 'blank')
    check(root.call('ResetPassword', 's', 'third') == [], 'root resets it')
    check(user.call('Login', 's', 'third') == [True], 'the reset password')
    mode = os.stat(os.path.join(case.state, 'qm-password.dat')).st_mode & 0o777
    check(mode == 0o600, 'the password file is root\'s alone', oct(mode))


def bad_callers(case):
    ann, ben = case.users[:2]
    case.write(ann, record(1, 100, 90, 1, today()))
    case.start_service()
    user = case.client(ann)
    invalid = 'org.freedesktop.DBus.Error.InvalidArgs'
    for call in [('Login', 'i', 5), ('Login', 'ss', 'a', 'b'), ('Login', ''),
                 ('SetSettings', 'siiii', '', 30, 20, 1, 1), ('GetSettings', 'u', 5),
                 ('EndAdministration', 's', 'yes'), ('Attach', 's', 'x')]:
        check(user.refused(*call)[0] == invalid, 'wrong signature: %r' % (call,))
    check(user.refused('NoSuchMethod')[0] == 'org.freedesktop.DBus.Error.UnknownMethod',
          'an unknown method')
    introspection = user.call('Introspect', interface='org.freedesktop.DBus.Introspectable')
    check('<signal name="StatusChanged">' in introspection[0], 'introspection', introspection)

    # Callers that go away in the middle of their calls.
    for method, signature, args in [('Login', 's', [PASSWORD]), ('Attach', '', []),
                                    ('ListUsers', '', [])]:
        case.client(ben).vanish_calling(method, signature, *args)
    # A desktop that goes away in the middle of its administration ends it.
    desktop = case.client(ann)
    desktop.call('Attach')
    case.bus.add_session(ann)
    desktop.wait_signal('the start-up', lambda n, a: n == 'StatusChanged')
    desktop.call('Login', 's', PASSWORD)
    held = case.values(ann)[2]
    user.call('Attach')
    desktop.close()
    user.wait_signal('the minutes going on',
                     lambda n, a: a and a[3] == remaining_tip(ann.pw_name, held - 1))

    # More desktops than a user may have.
    many = [case.client(ben) for _ in range(16)]
    for client in many:
        client.call('Attach')
    extra = case.client(ben)
    check(extra.refused('Attach')[0] == ERROR + 'LimitReached', 'the 17th desktop')
    check(extra.call('GetStatus')[0] == DISABLED, 'it may still ask for the status')
    many[0].close()
    wait_for('a place freed when a connection closes',
             lambda: extra.call('GetStatus') and _attaches(extra))
    check(case.service.poll() is None, 'the service is still running')


def _attaches(client):
    try:
        client.call('Attach')
        return True
    except CallError:
        return False


def restart(case):
    ann = case.users[0]
    case.write(ann, record(1, 100, 90, 1, today()))
    case.start_service()
    watcher = case.client(ann)
    watcher.call('Attach')
    case.bus.add_session(ann)
    watcher.wait_signal('two minutes', lambda n, a: a and a[3] == remaining_tip(ann.pw_name, 88))
    check(case.stop_service(signal.SIGKILL) == -signal.SIGKILL, 'killed')
    kept = case.values(ann)[2]
    check(kept <= 88, 'the minutes charged are on disk', kept)
    starts = case.log_lines().count(START_UP[0])
    case.start_service()
    again = case.client(ann)
    again.call('Attach')
    wait_for('the session found again',
             lambda: case.log_lines().count(START_UP[0]) == starts + 1)
    wait_for('a minute after the restart',
             lambda: case.log_lines()[-2:] == ['OnTimer elapsed=1', 'TrayMessage, 1'] or
             'OnTimer elapsed=2' in case.log_lines()[-4:])
    check(again.call('Login', 's', PASSWORD) == [True], 'the login')
    lines = case.log_lines()
    after = lines[len(lines) - lines[::-1].index(START_UP[0]):]
    counted = len([line for line in after if line.startswith('OnTimer')])
    check(case.values(ann)[2] == kept - counted, 'the count goes on from what was kept',
          kept, counted, case.values(ann))
    check(case.stop_service(signal.SIGTERM) == 0, 'SIGTERM ends the service cleanly')


def files_and_options(case):
    ann = case.users[0]
    fresh = os.path.join(case.work, 'fresh')
    case.start_service(state=fresh)
    status_dir = os.stat(fresh)
    check(status_dir.st_mode & 0o7777 == 0o700 and status_dir.st_uid == 0,
          'the state directory is made for root alone', oct(status_dir.st_mode))
    root = case.client(None)
    check(root.call('GetStatus') == [DISABLED, False, True, 'root, Quotamin disabled'],
          'root is never rationed')
    check(root.call('Attach')[3] == 'root, Quotamin disabled', 'nor when attached')
    check(os.listdir(fresh) == [], 'and no file is made for it', os.listdir(fresh))
    root.call('SetSettings', 'siibb', ann.pw_name, 60, 50, True, True)
    made = os.stat(os.path.join(fresh, 'qm-%s.dat' % ann.pw_name))
    check(made.st_mode & 0o777 == 0o600, 'a record is root\'s alone', oct(made.st_mode))
    case.stop_service()
    bad = subprocess.run([case.service_path, '--minute-ms', '0'], capture_output=True,
                         text=True)
    check(bad.returncode == 2 and bad.stderr.startswith('Usage:'), 'a bad option', bad)
    bad = subprocess.run([case.service_path, '--bogus', 'x'], capture_output=True, text=True)
    check(bad.returncode == 2, 'an unknown option')
    shutil.copy(case.service_path, os.path.join(case.work, 'quotamind'))
    os.chmod(case.work, 0o755)
    as_user = subprocess.run(
        ['setpriv', '--reuid=%d' % ann.pw_uid, '--regid=%d' % ann.pw_gid, '--clear-groups',
         os.path.join(case.work, 'quotamind'), '--bus', case.bus.address],
        capture_output=True, text=True)
    check(as_user.returncode == 1 and 'root' in as_user.stderr,
          'it refuses to run as another user', as_user)


CASES = [counting_with_one_session, two_sessions_two_users_and_none, many_sessions_at_once,
         new_day,
         warnings_and_log_off_ignored, log_off_through_the_desktop, log_off_without_a_desktop,
         grace_minute, administration, passwords, password_changes, bad_callers, restart,
         files_and_options]


class Suite:
    def __init__(self, service_path):
        self.service_path = os.path.abspath(service_path)
        self.work = tempfile.mkdtemp(prefix='quotamind-test-')
        os.chmod(self.work, 0o755)
        self.client_script = os.path.join(self.work, 'client.py')
        shutil.copy(os.path.join(HERE, 'client.py'), self.client_script)
        os.chmod(self.client_script, 0o644)
        self.users = Users(4)
        self.bus = None
        try:
            self.bus = Bus(self.work)
        except BaseException:
            self.users.remove()
            raise

    def close(self):
        if self.bus is not None:
            self.bus.stop()
        self.users.remove()
        shutil.rmtree(self.work, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--service', required=True)
    parser.add_argument('cases', nargs='*')
    options = parser.parse_args()
    if os.geteuid() != 0:
        print('the service test runs as root (it makes users and runs the service as root)')
        return 1
    os.environ.pop('TZ', None)
    time.tzset()
    suite = Suite(options.service)
    passed = failed = 0
    try:
        for case_function in CASES:
            if options.cases and case_function.__name__ not in options.cases:
                continue
            case = Case(suite)
            try:
                case_function(case)
                passed += 1
                print('PASS', case_function.__name__, flush=True)
            except Exception:
                failed += 1
                print('FAIL', case_function.__name__, flush=True)
                traceback.print_exc()
                print('  log:', case.log_lines()[-12:])
            finally:
                case.close()
    finally:
        suite.close()
    print('%d passed, %d failed' % (passed, failed))
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
