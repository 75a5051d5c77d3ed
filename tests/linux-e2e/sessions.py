"""The test machine's side of the story: a private system bus with a mock
logind and the installed system service, Unix users, and a desktop session
for each log-in (a desktop of either kind: X11 with openbox and tint2, or
sway with swaybar; session bus, the accessibility bus, a mock GNOME session
manager, a notification server), each session's processes in one process
group and known to logind, as a log-in gives them."""

import datetime
import json
import os
import pwd
import shlex
import shutil
import signal
import subprocess
import time
import zoneinfo

import dbus

HERE = os.path.dirname(os.path.abspath(__file__))
RUN = '/run/quotamin-e2e'
# The scripts that run as a test user, copied where every user may read them:
# the checkout itself may be in a directory only root can enter.
SCRIPTS = RUN + '/bin'
FAKETIME_LIBRARY = '/usr/lib/x86_64-linux-gnu/faketime/libfaketimeMT.so.1'
# The service's and the programs' clock runs this many times faster than the
# real one, from 08:00 of a day two days ahead (so that no run of the test
# crosses midnight, and their log lines are told from those of other programs
# on the machine).
CLOCK_RATE = 20
PROGRAM_DAY = datetime.date.today() + datetime.timedelta(days=2)
# Debian's Python, which has python-dbusmock, dbus-python and pyatspi.
PYTHON = '/usr/bin/python3'
AUTOSTART = '/etc/xdg/autostart/quotamin.desktop'
SERVICE = '/usr/sbin/quotamind'
SERVICE_NAME = 'org.quotamin.Ration1'

LOGIND = 'org.freedesktop.login1'
LOGIND_PATH = '/org/freedesktop/login1'
MANAGER = 'org.freedesktop.login1.Manager'
MOCK = 'org.freedesktop.DBus.Mock'
# The test's own door into the mock logind: logging a session in and out.
TEST_DOOR = 'org.quotamin.E2E'
# What logind is asked that ends sessions or the machine.
ENDING_CALLS = ('PowerOff', 'Reboot', 'Halt', 'Suspend', 'Hibernate', 'TerminateUser',
                'TerminateSession', 'TerminateSeat', 'KillUser', 'KillSession')


class Failure(Exception):
    pass


def wait_for(what, condition, timeout=20.0, interval=0.05):
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure('timed out waiting for ' + what)
        time.sleep(interval)


def name_owned(address, name):
    result = subprocess.run(
        ['dbus-send', '--bus=' + address, '--print-reply', '--dest=org.freedesktop.DBus',
         '/org/freedesktop/DBus', 'org.freedesktop.DBus.NameHasOwner', 'string:' + name],
        capture_output=True, text=True, env=dict(os.environ))
    return 'boolean true' in result.stdout


def calls_in(log_path):
    """The method calls a dbusmock recorded: 'Method args' per call."""
    try:
        with open(log_path) as log:
            lines = log.read().splitlines()
    except FileNotFoundError:
        return []
    # A line reads "<time stamp> <method> <arguments>".
    return [line.split(' ', 1)[1] for line in lines if ' ' in line]


def install_scripts():
    """Copies what runs as a test user to a place every user may read."""
    os.makedirs(SCRIPTS, exist_ok=True)
    for path in (RUN, SCRIPTS):
        os.chmod(path, 0o755)
    for name in ('agent.py', 'gnome_session.py', 'notifications.py', 'attempts.py'):
        shutil.copy(os.path.join(HERE, name), os.path.join(SCRIPTS, name))
        os.chmod(os.path.join(SCRIPTS, name), 0o644)


# Python run in the mock logind for a session's end, as logind ends one: the
# session's processes (its process group, the session's Leader here) are
# sent SIGTERM, and the session goes with SessionRemoved.
_END_SESSION = '''
def end_session(mock, path):
    import os, signal, dbus
    session = objects[path]
    leader = int(session.Get('org.freedesktop.login1.Session', 'Leader'))
    user = objects.get(str(session.Get('org.freedesktop.login1.Session', 'User')[1]))
    if user is not None:
        user.Set('org.freedesktop.login1.User', 'Sessions', dbus.Array(
            [s for s in user.Get('org.freedesktop.login1.User', 'Sessions') if str(s[1]) != path],
            signature='(so)'))
    mock.RemoveObject(path)
    mock.EmitSignal('org.freedesktop.login1.Manager', 'SessionRemoved', 'so',
                    [path.rsplit('/', 1)[1], dbus.ObjectPath(path)])
    try:
        os.killpg(leader, signal.SIGTERM)
    except OSError:
        pass
def sessions_of(uid):
    return [p for p in list(objects) if '/session/' in p and
            int(objects[p].Get('org.freedesktop.login1.Session', 'User')[0]) == uid]
'''


class SystemBus:
    """A private system bus with python-dbusmock's logind on it, which ends
    sessions when asked to as logind does."""

    def __init__(self):
        self.socket = RUN + '/system_bus_socket'
        self.address = 'unix:path=' + self.socket
        self.log = RUN + '/logind.log'
        self.processes = []
        self.connection = None

    def start(self):
        self.processes.append(subprocess.Popen(
            ['dbus-daemon', '--config-file=' + HERE + '/system-bus.conf', '--nofork'],
            stdout=subprocess.DEVNULL))
        wait_for('the private system bus', lambda: os.path.exists(self.socket))
        os.chmod(self.socket, 0o777)
        env = dict(os.environ, DBUS_SYSTEM_BUS_ADDRESS=self.address)
        self.processes.append(subprocess.Popen(
            [PYTHON, '-m', 'dbusmock', '--system', '--template', 'logind', '-l',
             self.log], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        wait_for('the mock logind on the system bus',
                 lambda: name_owned(self.address, LOGIND))
        self.connection = dbus.bus.BusConnection(self.address)
        mock = dbus.Interface(self.connection.get_object(LOGIND, LOGIND_PATH), MOCK)
        mock.AddMethod(MANAGER, 'TerminateUser', 'u', '', _END_SESSION +
                       'for path in sessions_of(int(args[0])):\n    end_session(self, path)\n')
        mock.AddMethod(MANAGER, 'TerminateSession', 's', '', _END_SESSION +
                       'path = "/org/freedesktop/login1/session/" + args[0]\n'
                       'if path in objects:\n    end_session(self, path)\n')
        mock.AddMethod(TEST_DOOR, 'LogIn', 'susu', '', _END_SESSION +
                       'path = self.AddSession(args[0], "seat0", args[1], args[2], True)\n'
                       'objects[path].Set("org.freedesktop.login1.Session", "Leader",'
                       ' dbus.UInt32(args[3]))\n'
                       'self.EmitSignal("org.freedesktop.login1.Manager", "SessionNew", "so",'
                       ' [args[0], dbus.ObjectPath(path)])\n')
        mock.AddMethod(TEST_DOOR, 'LogOut', 's', '', _END_SESSION +
                       'path = "/org/freedesktop/login1/session/" + args[0]\n'
                       'if path in objects:\n    end_session(self, path)\n')

    def _door(self):
        return dbus.Interface(self.connection.get_object(LOGIND, LOGIND_PATH), TEST_DOOR)

    def log_in(self, session_id, uid, user, leader):
        self._door().LogIn(session_id, dbus.UInt32(uid), user, dbus.UInt32(leader))

    def log_out(self, session_id):
        self._door().LogOut(session_id)

    def sessions(self):
        """(id, uid) of every session logind lists."""
        manager = dbus.Interface(self.connection.get_object(LOGIND, LOGIND_PATH), MANAGER)
        return sorted((str(s[0]), int(s[1])) for s in manager.ListSessions())

    def calls(self):
        """What logind was asked that ends sessions or the machine."""
        return [c for c in calls_in(self.log) if c.split()[0] in ENDING_CALLS]

    def stop(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                process.wait(10)


class Service:
    """The installed service, run by root in the foreground on the test's
    system bus as systemd would run it, on the sped-up clock. The clock goes
    on across restarts: each start begins where the last one's clock is now."""

    def __init__(self, system_bus):
        self.system_bus = system_bus
        self.process = None
        self.origin = None
        self.starts = 0
        self.errors = RUN + '/quotamind.err'

    def now(self):
        """The service's clock now."""
        start = datetime.datetime.combine(PROGRAM_DAY, datetime.time(8))
        if self.origin is None:
            return start
        return start + datetime.timedelta(seconds=(time.monotonic() - self.origin) * CLOCK_RATE)

    def start(self):
        if self.origin is None:
            self.origin = time.monotonic()
        self.starts += 1
        # The service clears its environment as it starts; libfaketime reads
        # its settings again every so often (every 10 s by default), and would
        # then find none: it is told to keep what it read at the start.
        env = dict(os.environ, LD_PRELOAD=FAKETIME_LIBRARY,
                   FAKETIME='@%s x%d' % (self.now().strftime('%Y-%m-%d %H:%M:%S'), CLOCK_RATE),
                   FAKETIME_CACHE_DURATION='86400')
        env.pop('DBUS_SYSTEM_BUS_ADDRESS', None)
        self.process = subprocess.Popen([SERVICE, '--bus', self.system_bus.address], env=env,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=open(self.errors, 'a'))
        try:
            wait_for('the service on the system bus',
                     lambda: self.process.poll() is not None or
                     name_owned(self.system_bus.address, SERVICE_NAME), timeout=30)
        except Failure:
            raise Failure('the service did not take its name on the bus; it said %r'
                          % self.said())
        if self.process.poll() is not None:
            raise Failure('the service ended at its start with %d; it said %r'
                          % (self.process.returncode, self.said()))

    def said(self):
        try:
            with open(self.errors) as errors:
                return errors.read()[-800:]
        except OSError:
            return ''

    def kill(self):
        self.process.kill()
        self.process.wait()

    def stop(self):
        if self.process is not None and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def zone_a_day_apart(clock):
    """A time zone whose day of the month differs from the service's now."""
    here = clock.astimezone()
    for name in ('Pacific/Honolulu', 'Pacific/Kiritimati', 'Etc/GMT+12', 'Etc/GMT-14'):
        if here.astimezone(zoneinfo.ZoneInfo(name)).day != here.day:
            return name
    raise Failure('no time zone a day apart from %s' % here)


class X11:
    """The X11 desktop: a virtual screen (Xvfb), openbox, and tint2's panel,
    whose notification area hosts icons by XEmbed."""

    name = 'X11'

    def __init__(self, session):
        self.session = session
        self.display = ':%d' % session.screen

    def environment(self):
        return {'DISPLAY': self.display, 'XDG_SESSION_TYPE': 'x11'}

    def start_screen(self):
        self.session._start('xvfb', ['Xvfb', self.display, '-screen', '0', '1024x768x24',
                                     '-nolisten', 'tcp'])
        # Ready when it answers, not when its socket is there.
        wait_for('the virtual screen ' + self.display, lambda: subprocess.run(
            ['xprop', '-display', self.display, '-root', '_NET_ACTIVE_WINDOW'],
            capture_output=True).returncode == 0)

    def start_window_manager(self):
        # The window manager first, before any other program of the session
        # opens the screen; the panel docks to its screen edge: it starts once
        # that is up. (Openbox now and then ends at once, silent, on a busy
        # machine: it is started again. It runs under strace, which records
        # the signals it gets and how it ends, so that the test can say what
        # ended it.)
        session = self.session
        for attempt in range(6):
            trace = '%s/window-manager.%d.strace' % (session.work, attempt)
            manager = session._start('window-manager', [
                'strace', '-f', '-qq', '-e', 'trace=exit_group', '-o', trace,
                'openbox', '--sm-disable'])
            state = wait_for('the window manager', lambda: 'ended' if manager.poll() is not None
                             else 'window id' in subprocess.run(
                                 ['xprop', '-display', self.display, '-root',
                                  '_NET_SUPPORTING_WM_CHECK'],
                                 capture_output=True, text=True).stdout, timeout=60)
            if state is True:
                if attempt:
                    print('    (the window manager of %s came up at its try %d; the try '
                          'before ended so: %s)' % (session.id, attempt + 1, session._traced(
                              '%s/window-manager.%d.strace' % (session.work, attempt - 1))),
                          flush=True)
                break
            if attempt == 5:
                raise Failure('the window manager ended at once at every try, the last time '
                              'with %s; its trace: %s' % (manager.returncode,
                                                          session._traced(trace)))

    def start_panel(self):
        self.session._start('panel', ['tint2'])
        wait_for("tint2's notification area", self._tray_is_there, timeout=60)

    def _tray_is_there(self):
        tree = subprocess.run(['xwininfo', '-display', self.display, '-root', '-tree'],
                              capture_output=True, text=True).stdout
        return '("tint2" "Tint2")' in tree


# The compositor's own settings: one screen, no X server, and a bar whose
# program the test starts and ends itself (sway would start it at once and
# only once), with the notification area on every screen.
SWAY_CONFIG = """xwayland disable
output HEADLESS-1 resolution 1024x768
bar {
    id panel
    swaybar_command true
    tray_output *
}
"""


class Sway:
    """The Wayland desktop: sway on a screen in memory (wlroots' headless
    back end), with swaybar as the host of the icons (StatusNotifierItem;
    swaybar is the session's watcher while it runs). Sway tells what is
    focused, shown and urgent (swaymsg)."""

    name = 'sway'

    def __init__(self, session):
        self.session = session
        self.socket = None
        self.swaysock = None

    def environment(self):
        return {'XDG_SESSION_TYPE': 'wayland', 'XDG_CURRENT_DESKTOP': 'sway',
                **({'WAYLAND_DISPLAY': self.socket} if self.socket else {}),
                **({'SWAYSOCK': self.swaysock} if self.swaysock else {})}

    def start_screen(self):
        session = self.session
        config = session.work + '/sway.config'
        # Root writes it in a directory of the user's: a new file, never
        # through a name the user may have put there.
        with os.fdopen(os.open(config, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_NOFOLLOW,
                               0o644), 'w') as text:
            text.write(SWAY_CONFIG)
        os.chmod(config, 0o644)
        compositor = session._start('sway', ['sway', '--config', config], env=dict(
            session.environment(), WLR_BACKENDS='headless', WLR_RENDERER='pixman',
            WLR_LIBINPUT_NO_DEVICES='1'))
        self.swaysock = '%s/sway-ipc.%d.%d.sock' % (session.runtime, session.uid,
                                                   compositor.pid)

        def up():
            if compositor.poll() is not None:
                raise Failure('sway ended at its start with %d' % compositor.returncode)
            sockets = sorted(name for name in os.listdir(session.runtime)
                             if name.startswith('wayland-') and not name.endswith('.lock'))
            return sockets and os.path.exists(self.swaysock) and self.outputs() and sockets[0]
        self.socket = wait_for('sway and its screen', up, timeout=60)

    def start_window_manager(self):
        pass  # Sway is the window manager.

    def start_panel(self):
        pass  # The story starts swaybar when it wants a host for the icons.

    def message(self, *arguments):
        """swaymsg's answer, read as JSON; None where sway does not answer."""
        done = subprocess.run(['runuser', '-u', self.session.user, '--', 'swaymsg', '-r', '-s',
                               self.swaysock, *arguments], capture_output=True, text=True)
        if done.returncode != 0:
            return None
        return json.loads(done.stdout)

    def outputs(self):
        return self.message('-t', 'get_outputs')

    def windows(self):
        """Every window sway manages, tiled or floating, as get_tree tells them."""
        found = []

        def walk(node):
            if node.get('type') in ('con', 'floating_con') and node.get('pid'):
                found.append(node)
            for child in node.get('nodes', []) + node.get('floating_nodes', []):
                walk(child)
        tree = self.message('-t', 'get_tree')
        if tree:
            walk(tree)
        return found

    def command(self, text):
        answer = self.message(text)
        if not answer or not all(reply.get('success') for reply in answer):
            raise Failure('sway refused %r: %r' % (text, answer))

    def start_terminal(self):
        """A terminal (foot), a window to hold the focus."""
        self.session._start('terminal', ['foot', '--app-id', 'foot', 'sleep', '1000000'])
        return wait_for('the terminal focused', lambda: [
            w for w in self.windows() if w.get('app_id') == 'foot' and w['focused']], timeout=60)

    def start_bar(self):
        """swaybar: the host of the session's icons, and their watcher."""
        self.stop_bar()
        self.session._start('bar', ['swaybar', '--bar_id', 'panel', '--socket', self.swaysock])

    def stop_bar(self):
        bar = self.session.processes.get('bar')
        if bar is not None and bar.poll() is None:
            bar.terminate()
            bar.wait(10)


class Session:
    """One log-in of a user: a desktop session of the given kind (X11 or
    Sway), known to logind."""

    logins = 0

    def __init__(self, user, system_bus, service, tz=None, desktop=None):
        Session.logins += 1
        self.user = user
        self.system_bus = system_bus
        self.service = service
        # A screen of its own for every log-in: a number an ended session's
        # X server had is not used again.
        self.screen = 40 + Session.logins
        self.tz = tz
        self.account = pwd.getpwnam(user)
        self.uid = self.account.pw_uid
        self.id = '%s%d' % (user, Session.logins)
        self.runtime = '/run/user/%d' % self.uid
        self.work = RUN + '/' + self.id
        self.bus_address = 'unix:path=' + self.runtime + '/bus'
        self.manager_log = self.work + '/session-manager.log'
        self.notifications_log = self.work + '/notifications.json'
        self.group = None
        self.processes = {}
        self.program = None
        self.stopped = False
        self.desktop = (desktop or X11)(self)

    @property
    def display(self):
        """The X display of an X11 session."""
        return getattr(self.desktop, 'display', None)

    def environment(self):
        return {
            'HOME': self.account.pw_dir, 'USER': self.user, 'LOGNAME': self.user,
            'SHELL': self.account.pw_shell, 'PATH': '/usr/local/bin:/usr/bin:/bin',
            'LANG': 'C.UTF-8', 'XDG_RUNTIME_DIR': self.runtime,
            'XDG_SESSION_ID': self.id,
            'DBUS_SESSION_BUS_ADDRESS': self.bus_address,
            'DBUS_SYSTEM_BUS_ADDRESS': self.system_bus.address,
            'QT_ACCESSIBILITY': '1', 'QT_LINUX_ACCESSIBILITY_ALWAYS_ON': '1',
            **({'TZ': self.tz} if self.tz else {}),
            **self.desktop.environment(),
        }

    def _start(self, name, command, **extra):
        options = dict(user=self.uid, group=self.account.pw_gid,
                       extra_groups=os.getgrouplist(self.user, self.account.pw_gid),
                       env=self.environment(), cwd=self.account.pw_dir,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=open(self.work + '/' + name + '.err', 'w'))
        options['process_group'] = 0 if self.group is None else self.group
        options.update(extra)
        process = subprocess.Popen(command, **options)
        self.processes[name] = process
        if self.group is None:
            self.group = process.pid
        return process

    def start(self):
        try:
            self._start_all()
        except Failure as failure:
            raise Failure("%s; what the session's programs said: %s" % (failure, self.errors()))

    def errors(self):
        said = {}
        for name in self.processes:
            try:
                with open(self.work + '/' + name + '.err') as err:
                    said[name] = err.read()[-600:]
            except OSError:
                pass
        return said

    def _start_all(self):
        for path in (self.runtime, self.work):
            os.makedirs(path, exist_ok=True)
            os.chown(path, self.uid, self.account.pw_gid)
            os.chmod(path, 0o700)
        self.desktop.start_screen()
        # The session is logind's from its first process on.
        self.system_bus.log_in(self.id, self.uid, self.user, self.group)
        self.desktop.start_window_manager()
        self._start('session-bus', ['dbus-daemon', '--session', '--nofork',
                                    '--address=' + self.bus_address])
        wait_for('the session bus', lambda: os.path.exists(self.runtime + '/bus'))
        self._start('accessibility-bus', ['/usr/libexec/at-spi-bus-launcher',
                                          '--launch-immediately'])
        self._start('session-manager', [
            PYTHON, '-m', 'dbusmock', '--template', SCRIPTS + '/gnome_session.py', '-p',
            json.dumps({'session_group': self.group}), '-l', self.manager_log])
        self._start('notifications', [
            PYTHON, '-m', 'dbusmock', '--template', SCRIPTS + '/notifications.py', '-p',
            json.dumps({'record': self.notifications_log}), '-l',
            self.work + '/notifications.log'])
        wait_for(self.user + "'s session bus names",
                 lambda: self._owned('org.a11y.Bus') and self._owned('org.gnome.SessionManager')
                 and self._owned('org.freedesktop.Notifications'))
        self.desktop.start_panel()

    @staticmethod
    def _traced(trace):
        try:
            with open(trace) as text:
                return text.read()[-500:]
        except OSError:
            return '(no trace)'

    def _owned(self, name):
        return subprocess.run(
            ['runuser', '-u', self.user, '--', 'dbus-send', '--bus=' + self.bus_address,
             '--print-reply', '--dest=org.freedesktop.DBus', '/org/freedesktop/DBus',
             'org.freedesktop.DBus.NameHasOwner', 'string:' + name],
            capture_output=True, text=True).stdout.find('boolean true') >= 0

    def _notification_calls(self):
        try:
            with open(self.notifications_log) as record:
                return [json.loads(line) for line in record]
        except FileNotFoundError:
            return []

    def notifications(self):
        """The notifications the session's notification server was sent, in order."""
        return [call for call in self._notification_calls() if 'closed' not in call]

    def notifications_closed(self):
        """The ids of the notifications the session's programs closed, in order."""
        return [call['closed'] for call in self._notification_calls() if 'closed' in call]

    def autostart_command(self):
        """The program's autostart entry's command, as the session's log-in
        resolves it: the user's own entry of that name in place of the
        system's; none where the one in force is Hidden."""
        config = os.path.join(self.account.pw_dir, '.config')
        entry = os.path.join(config, 'autostart', os.path.basename(AUTOSTART))
        if not os.path.exists(entry):
            entry = AUTOSTART
        keys = {}
        with open(entry) as text:
            for line in text:
                if '=' in line and not line.startswith('#'):
                    key, value = line.rstrip('\n').split('=', 1)
                    keys.setdefault(key.strip(), value.strip())
        if keys.get('Hidden', '').lower() == 'true':
            return None
        if not keys.get('Exec'):
            raise Failure('no Exec line in ' + entry)
        return shlex.split(keys['Exec'])

    def log_in_program(self):
        """Starts the autostart entry's command as the session's log-in does,
        on the service's clock (in the session's time zone); None where the
        entry in force is hidden."""
        command = self.autostart_command()
        if command is None:
            return None
        now = self.service.now().astimezone()
        if self.tz:
            now = now.astimezone(zoneinfo.ZoneInfo(self.tz))
        env = dict(self.environment(), LD_PRELOAD=FAKETIME_LIBRARY,
                   FAKETIME='@%s x%d' % (now.strftime('%Y-%m-%d %H:%M:%S'), CLOCK_RATE))
        self.program = self._start('quotamin', command, env=env)
        return self.program

    def processes_alive(self):
        return [name for name, process in self.processes.items() if process.poll() is None]

    def logged_in(self):
        return any(sid == self.id for sid, _ in self.system_bus.sessions())

    def stop(self):
        """The user logs out: every process of the session ends, and logind
        removes the session."""
        if self.stopped:
            return
        self.stopped = True
        if self.group is not None:
            try:
                os.killpg(self.group, signal.SIGTERM)
            except ProcessLookupError:
                pass
            for process in self.processes.values():
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        try:
            self.system_bus.log_out(self.id)
        except dbus.DBusException:
            pass  # The bus is gone already.
        shutil.rmtree(self.runtime, ignore_errors=True)
