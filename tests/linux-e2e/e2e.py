"""The installed Linux program in desktop sessions, driven from outside
through the accessibility bus and checked on the files it keeps, the calls it
makes to the session manager and logind, and the notifications it sends: two
users' sessions on X11 (openbox, tint2), then a third user's on Wayland
(sway, swaybar), where sway tells whether the warnings come to the front. A
story in a table of steps, each building on the ones before; the first step
that fails ends the run. Run as root, with the package installed:

    e2e.py <screenshot directory>
"""

import collections
import datetime
import grp
import json
import os
import pwd
import re
import shutil
import subprocess
import sys
import time

import dbus

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sessions  # noqa: E402
from sessions import Failure, wait_for  # noqa: E402

DIRECTORY = '/var/lib/quotamin'
PASSWORD_FILE = DIRECTORY + '/qm-password.dat'
LOG = '/var/log/quotamin.log'
USERS = ('qmalice', 'qmbob')
# The user whose sessions run on Wayland (sway).
WAYLAND_USER = 'qmcarol'
START_LINE = '==================== OnInitDialog ======================'
CAPTION = 'quotamin'
POLICY = '/usr/share/dbus-1/system.d/org.quotamin.Ration1.conf'
OBJECT = '/org/quotamin/Ration1'

DISABLED = '\r\nQuota-min is disabled.'
END = '\r\nSorry, no more time left - logging off right now'
UNREACHABLE = ('\r\nThe Quotamin service is not running: it is waited for, and nothing is '
               'counted here meanwhile.')


def status_of(minutes):
    if minutes == 5:
        return '\r\nWARNING!!! You have just 5 minutes remaining before you will be logged off'
    if minutes == 1:
        return '\r\nPANIC!!! You have only 1 minutes remaining - please log off now'
    return '\r\nYou still have %d minutes remaining before you will be logged off' % minutes


# Each window the story opens, by its title (the main window's is the
# program's name), and the role of each of its named controls on the
# accessibility bus. Every window of the program is a dialog named by its title.
CONTROLS = {
    CAPTION: {'Password': 'password text', 'Login': 'push button', 'Close': 'push button'},
    'Quotamin administration': {
        'Logoff current user': 'radio button', 'Shutdown computer': 'radio button',
        'Minutes allowed per day': 'text', 'Minutes remaining for today': 'text',
        'Username': 'text', 'Enable Quota-min for this user': 'check box',
        'Shutdown Quotamin': 'push button', 'Change password': 'push button',
        'OK': 'push button', 'Cancel': 'push button'},
    'Change password': {'Old password': 'password text', 'New password': 'password text',
                        'Repeat new password': 'password text', 'OK': 'push button',
                        'Cancel': 'push button'},
    'About Quotamin': {'OK': 'push button'},
}

KEY = '7C3A9E15B04F6D28'


def encipher(text):
    data = bytearray(text.encode('cp1252'))
    for i in range(1, len(data)):
        data[i] = (data[i] + int(KEY[(data[0] + i) % 16], 16)) % 256
    return bytes(data)


def password_file(text):
    return bytes([len(text)]) + encipher(text)


def settings(enabled, allowed, remaining, logoff):
    day = sessions.PROGRAM_DAY.day
    return b''.join(v.to_bytes(4, 'little', signed=True)
                    for v in (enabled, allowed, remaining, logoff, day))


def read_bytes(path):
    try:
        with open(path, 'rb') as file:
            return file.read()
    except FileNotFoundError:
        return None


def expect(condition, what):
    if not condition:
        raise Failure(what)


def expect_soon(what, get, expected, timeout=10.0):
    deadline = time.monotonic() + timeout
    while True:
        seen = get()
        if seen == expected:
            return seen
        if time.monotonic() > deadline:
            raise Failure('%s: saw %r, expected %r' % (what, seen, expected))
        time.sleep(0.05)


class Helper:
    """A script of ours run as the session's user: one JSON request per line,
    one answer per line."""

    def __init__(self, session, script, env=None):
        self.user = session.user
        self.process = subprocess.Popen(
            [sessions.PYTHON, os.path.join(sessions.SCRIPTS, script)], user=session.uid,
            group=session.account.pw_gid, env=env or session.environment(), cwd='/',
            start_new_session=True, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)

    def ask(self, op, **request):
        self.process.stdin.write(json.dumps(dict(request, op=op)) + '\n')
        self.process.stdin.flush()
        line = self.process.stdout.readline()
        if not line:
            raise Failure('the helper of %s ended' % self.user)
        answer = json.loads(line)
        if 'error' in answer:
            raise Failure('%s %s: %s' % (op, request, answer['error']))
        return answer['ok']

    def soon(self, what, op, timeout=10.0, **request):
        """Asks until the answer comes without an error."""
        deadline = time.monotonic() + timeout
        while True:
            try:
                return self.ask(op, **request)
            except Failure as failure:
                if time.monotonic() > deadline:
                    raise Failure('%s: %s' % (what, failure))
            time.sleep(0.05)

    def stop(self):
        if self.process.poll() is None:
            self.process.stdin.close()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def Hand(session):
    """The accessibility agent in one user's desktop session."""
    return Helper(session, 'agent.py')


class LogBook:
    """Checks the log: every line "MM/DD/YY hh:mm:ss: text\\r\\n" of the
    programs' day, and the texts an interleaving of what the service writes
    for each user's books, one "copy" from the start of the user's books (the
    first session, or the service's start) to their end. Between its expected
    lines a copy may write its minute ticks, "OnTimer elapsed=<n>" (n counting
    on from 1 since its start) each followed by "TrayMessage, 1"; a copy the
    service's kill cut short may end between the two."""

    LINE = re.compile(r'(\d\d)/(\d\d)/(\d\d) (\d\d):(\d\d):(\d\d): ([^\r\n]*)')

    def __init__(self):
        self.checked = 0
        self.expected = {}   # copy -> its expected texts, in order
        self.states = {()}   # per copy (index of the next expected text, ticks, in a tick)
        self.copies = []
        self.cut = set()
        self.foreign = 0

    def start(self, copy):
        self.copies.append(copy)
        self.expected[copy] = []
        self.states = {state + ((0, 0, False),) for state in self.states}

    def expect(self, copy, *texts):
        self.expected[copy].extend(texts)

    def cut_short(self, copy):
        self.cut.add(copy)

    def ticks(self, copy):
        """The ticks the copy has written, in every reading of the log so far."""
        index = self.copies.index(copy)
        return sorted({state[index][1] for state in self.states})

    def _texts(self):
        data = read_bytes(LOG) or b''
        expect(data == b'' or data.endswith(b'\r\n'), 'the log ends with a line end: %r' % data[-80:])
        texts = []
        day = sessions.PROGRAM_DAY.strftime('%m/%d/%y')
        # Other programs of this machine (tests of a build) may write the same log
        # on the real clock, of today: those lines are not the story's.
        today = datetime.date.today().strftime('%m/%d/%y')
        self.foreign = 0
        for line in data.decode('latin-1').split('\r\n')[:-1]:
            parts = self.LINE.fullmatch(line)
            expect(parts is not None and int(parts[4]) <= 23,
                   'a log line with its time stamp: %r' % line)
            stamp = '%s/%s/%s' % (parts[1], parts[2], parts[3])
            if stamp == today:
                self.foreign += 1
                continue
            expect(stamp == day, "a log line of the programs' day (%s): %r" % (day, line))
            texts.append(parts[7])
        return texts

    def _step(self, states, text):
        after = set()
        for state in states:
            for i, (index, ticks, half) in enumerate(state):
                copy = self.copies[i]
                moves = []
                if half:
                    if text == 'TrayMessage, 1':
                        moves.append((index, ticks, False))
                else:
                    if text == 'OnTimer elapsed=%d' % (ticks + 1):
                        moves.append((index, ticks + 1, True))
                    wanted = self.expected[copy]
                    if index < len(wanted) and text == wanted[index]:
                        moves.append((index + 1, ticks, False))
                for move in moves:
                    after.add(state[:i] + (move,) + state[i + 1:])
        return after

    def check(self, what, timeout=10.0):
        """Waits until the lines written since the last check complete what is expected."""
        deadline = time.monotonic() + timeout
        while True:
            texts = self._texts()
            states = self.states
            for text in texts[self.checked:]:
                states = self._step(states, text)
                if not states:
                    break
            done = {s for s in states if all(
                index == len(self.expected[self.copies[i]]) and
                (not half or self.copies[i] in self.cut)
                for i, (index, _, half) in enumerate(s))}
            if done:
                self.checked = len(texts)
                self.states = done
                return
            if time.monotonic() > deadline:
                raise Failure('%s: the log\'s new lines %r, expected %r with minute ticks between'
                              % (what, texts[self.checked:],
                                 {c: self.expected[c] for c in self.copies}))
            time.sleep(0.1)


class Story:
    def __init__(self, screenshots):
        self.screenshots = screenshots
        self.system_bus = sessions.SystemBus()
        self.service = sessions.Service(self.system_bus)
        self.sessions = {}
        self.hands = {}
        self.attempter = None
        self.log = LogBook()
        self.copy = {}      # user -> the log book's name of the service's current books
        self.starts = collections.Counter()
        self.remaining = {}
        self.created = []
        self.ended = []     # the sessions logged out

    # --- helpers ---

    def settings_path(self, user):
        return '%s/qm-%s.dat' % (DIRECTORY, user)

    def expect_settings(self, user, enabled, allowed, remaining, logoff, timeout=10.0):
        expect_soon('the settings file ' + self.settings_path(user),
                    lambda: read_bytes(self.settings_path(user)),
                    settings(enabled, allowed, remaining, logoff), timeout)

    def main(self, user):
        return self.hands[user].soon("%s's main window" % user, 'main')

    def expect_status(self, user, expected, timeout=10.0):
        # Qt's text box holds a line end as one character, "\n".
        expect_soon("%s's status" % user, lambda: self.main(user)['status'],
                    expected.replace('\r\n', '\n'), timeout)

    def expect_shown(self, user, shown, timeout=10.0):
        expect_soon("%s's main window shown" % user, lambda: self.main(user)['showing'], shown,
                    timeout)

    def expect_stays_shown(self, user):
        """The main window stays shown once a window in front of it closes.
        (On Wayland it is mapped anew as it comes to the front again, and is
        not shown for that moment.)"""
        if self.sessions[user].desktop.name == 'sway':
            self.expect_in_front(user)
        else:
            expect(self.main(user)['showing'], 'the main window stays shown')

    def expect_in_front(self, user):
        expect_soon("%s's main window in front (shown and active)" % user,
                    lambda: (lambda m: m['showing'] and m['active'])(self.main(user)), True)

    def message_box(self, user, text):
        """Reads the one message box shown, checks it and presses its OK."""
        hand = self.hands[user]
        def shown():
            try:
                return hand.ask('message', caption=CAPTION)
            except Failure:
                return None  # A window closed while it was read: read again.
        boxes = wait_for('a message box "%s"' % text, shown, timeout=10)
        expect(len(boxes) == 1, 'one message box, not %r' % boxes)
        box = boxes[0]
        expect(box['texts'] == [text], 'the message box\'s text: saw %r, expected %r'
               % (box['all'], [text]))
        expect(box['buttons'] == ['OK'] and not box['icons'] and box['role'] == 'dialog',
               'the message box is a dialog with one OK button and no icon, not %r' % box)
        hand.ask('press', window=CAPTION, name='OK')
        wait_for('the message box to close', lambda: shown() == [])

    def press_icon(self, user):
        """A click on the icon: on the X11 panel with the mouse, on Wayland as
        swaybar passes a click on the icon to the program (Activate)."""
        session = self.sessions[user]
        if session.desktop.name == 'sway':
            self.hands[user].ask('activate', pid=session.program.pid)
        else:
            self.hands[user].ask('tray')
        self.expect_in_front(user)

    def expect_roles(self, user, title):
        """The window is a dialog named by its title on the accessibility bus,
        and its controls have their roles."""
        tree = self.hands[user].soon('the window "%s"' % title, 'window',
                                     window='main' if title == CAPTION else title)
        seen = collections.defaultdict(set)

        def walk(node):
            for child in node.get('children', []):
                seen[child['name']].add(child['role'])
                walk(child)
        walk(tree)
        wrong = {name: sorted(seen.get(name, ())) for name, role in CONTROLS[title].items()
                 if role not in seen.get(name, ())}
        # The main window's status box, named by the text it shows.
        if title == CAPTION and not any('text' in roles for name, roles in seen.items()
                                        if name not in CONTROLS[title]):
            wrong['(the status box)'] = 'no text'
        expect((tree['role'], tree['name']) == ('dialog', title) and not wrong,
               'the window "%s" on the accessibility bus: a %s named %r; controls whose role '
               'is not %r: %r' % (title, tree['role'], tree['name'], CONTROLS[title], wrong))

    def warnings_sent(self, user):
        """The critical notifications the user's session was sent: the
        warnings (the program may keep a notice of another urgency too)."""
        return [note for note in self.sessions[user].notifications()
                if note['hints'].get('urgency') == 2]

    def expect_notified(self, user, texts, since=0, first_replaces='previous', timeout=10.0):
        """The warnings the user's session was sent from the `since`th on: one
        critical notification per text, with the status box's text, each
        replacing the one before (the first one replacing the warning before
        it, none for the session's first, or what first_replaces says; None:
        not checked)."""
        sent = []

        def enough():
            sent[:] = self.warnings_sent(user)
            return len(sent) >= since + len(texts)
        try:
            wait_for('warnings', enough, timeout=timeout)
        except Failure:
            raise Failure('%d warnings notified to %s, saw %r' % (since + len(texts), user,
                                                                  sent))
        previous = sent[since - 1]['id'] if since else 0
        if first_replaces != 'previous':
            previous = first_replaces
        for note, text in zip(sent[since:], texts):
            seen = {'app_name': note['app_name'], 'summary': note['summary'],
                    'body': note['body'].replace('\r\n', '\n').strip(),
                    'urgency': note['hints'].get('urgency'),
                    'desktop-entry': note['hints'].get('desktop-entry'),
                    'default action': 'default' in note['actions'][0::2],
                    'expire_timeout': note['expire_timeout'], 'replaces_id': note['replaces_id']}
            wanted = {'app_name': 'Quotamin', 'summary': 'Quotamin',
                      'body': text.replace('\r\n', '\n').strip(), 'urgency': 2,
                      'desktop-entry': 'quotamin', 'default action': True,
                      'expire_timeout': 0, 'replaces_id': previous}
            if previous is None:
                wanted['replaces_id'] = seen['replaces_id']
            expect(seen == wanted, 'the notification of %s: saw %r, expected %r' % (
                user, seen, wanted))
            previous = note['id']
        return sent[since:]

    def program_on_sway(self, user):
        """What sway says of the program's main window; None while it is not mapped."""
        session = self.sessions[user]
        for node in session.desktop.windows():
            if node['pid'] == session.program.pid and node['name'] == CAPTION:
                return node
        return None

    def expect_running(self, user, when):
        code = self.sessions[user].program.poll()
        expect(code is None, 'the program runs on %s, not ended with %s; it said %r' % (
            when, code, self.sessions[user].errors().get('quotamin')))

    def front_on_sway(self, user, what, share=0.5):
        """Waits for sway to focus the program's window, to a deadline (a
        share of the programs' minute: the next minute's tick is not to come
        first); says and returns what sway told of it and of the terminal at
        the end."""
        def seen():
            node = self.program_on_sway(user)
            terminal = [w for w in self.sessions[user].desktop.windows()
                        if w.get('app_id') == 'foot']
            return {'mapped': node is not None,
                    **{key: bool(node and node[key]) for key in ('focused', 'visible', 'urgent')},
                    'floating': bool(node and node['type'] == 'floating_con'),
                    'terminal focused': bool(terminal and terminal[0]['focused']),
                    'terminal fullscreen': bool(terminal and terminal[0]['fullscreen_mode'])}
        deadline = time.monotonic() + share * 60.0 / sessions.CLOCK_RATE
        state = seen()
        while not state['focused'] and time.monotonic() < deadline:
            time.sleep(0.1)
            state = seen()
        print('    (sway, %s: %s)' % (what, ', '.join('%s=%s' % item for item in state.items())),
              flush=True)
        return state

    def focus_terminal(self, user, fullscreen=False):
        desktop = self.sessions[user].desktop
        desktop.command('[app_id=foot] ' + ('fullscreen enable' if fullscreen else 'focus'))
        try:
            wait_for('the terminal focused', lambda: [
                w for w in desktop.windows() if w.get('app_id') == 'foot' and w['focused'] and
                bool(w['fullscreen_mode']) == fullscreen], timeout=2)
        except Failure:
            raise Failure('the terminal focused%s: sway has %r' % (
                ' and fullscreen' if fullscreen else '', [
                    {key: w.get(key) for key in ('app_id', 'name', 'focused', 'visible',
                                                 'fullscreen_mode', 'urgent')}
                    for w in desktop.windows()]))

    def hide(self, user):
        self.hands[user].ask('press', window='main', name='Close')
        self.expect_shown(user, False)

    def log_in(self, user, password):
        hand = self.hands[user]
        hand.ask('set', window='main', name='Password', text=password)
        hand.ask('press', window='main', name='Login')

    def open_administration(self, user, password):
        self.log_in(user, password)
        self.hands[user].soon('the administration dialog', 'window',
                              window='Quotamin administration')

    def admin_fields(self, user):
        hand = self.hands[user]
        read = lambda name, roles=None: hand.ask(
            'read', window='Quotamin administration', name=name,
            **({'roles': roles} if roles else {}))
        buttons = ['radio button', 'check box']
        return {'user': read('Username')['text'],
                'allowed': read('Minutes allowed per day')['text'],
                'remaining': read('Minutes remaining for today')['text'],
                'enabled': read('Enable Quota-min for this user', buttons)['checked'],
                'logoff': read('Logoff current user', buttons)['checked'],
                'shutdown': read('Shutdown computer', buttons)['checked']}

    def expect_admin_fields(self, user, allowed, remaining, enabled, logoff):
        expect_soon('the administration dialog of %s' % user, lambda: self.admin_fields(user),
                    {'user': user, 'allowed': allowed, 'remaining': remaining,
                     'enabled': enabled, 'logoff': logoff, 'shutdown': not logoff})

    def set_admin(self, user, name, text):
        self.hands[user].ask('set', window='Quotamin administration', name=name, text=text)

    def press(self, user, window, name):
        self.hands[user].ask('press', window=window, name=name)

    def window_closed(self, user, window):
        def closed():
            try:
                self.hands[user].ask('window', window=window)
                return False
            except Failure:
                return True
        wait_for('the window "%s" to close' % window, closed)

    def screenshot(self, user, title, name):
        display = self.sessions[user].display
        # The main window has no title of its own: it is the program's largest window.
        search = ['--class', CAPTION] if title == CAPTION else ['--name', '^%s$' % title]
        found = subprocess.run(['xdotool', 'search', '--onlyvisible', *search],
                               capture_output=True, text=True,
                               env={'DISPLAY': display}).stdout.split()
        best = None
        for window_id in found:
            geometry = subprocess.run(['xdotool', 'getwindowgeometry', '--shell', window_id],
                                      capture_output=True, text=True,
                                      env={'DISPLAY': display}).stdout
            values = dict(line.split('=', 1) for line in geometry.split())
            area = int(values['WIDTH']) * int(values['HEIGHT'])
            if best is None or area > best[0]:
                best = (area, window_id)
        expect(best is not None, 'a window "%s" to take a picture of' % title)
        # The frame the window manager draws around the window, with its title.
        frame = subprocess.run(['xdotool', 'getwindowgeometry', best[1]], capture_output=True,
                               text=True, env={'DISPLAY': display})
        expect(frame.returncode == 0, 'the window "%s"' % title)
        subprocess.run(['import', '-display', display, '-frame', '-window', best[1],
                        os.path.join(self.screenshots, name + '.png')], check=True)

    def books_start(self, user):
        """The service starts the user's books: a new copy in the log."""
        self.starts[user] += 1
        copy = '%s#%d' % (user, self.starts[user])
        self.copy[user] = copy
        self.log.start(copy)
        self.log.expect(copy, START_LINE, 'TrayMessage, 0')
        return copy

    def log_in_session(self, user, tz=None, desktop=None):
        """A log-in of the user: a desktop session known to logind, whose first
        session starts the user's books in the service."""
        session = sessions.Session(user, self.system_bus, self.service, tz, desktop)
        old = self.sessions.get(user)
        if old is not None:
            self.ended.append(old)
        self.sessions[user] = session
        self.books_start(user)
        session.start()
        self.log.check('the books of %s started at the log-in' % user)
        status = os.stat(self.settings_path(user))
        expect((status.st_uid, status.st_gid, status.st_mode & 0o7777) == (0, 0, 0o600),
               '%s: root\'s, 0600, not uid %d gid %d mode %o' % (
                   self.settings_path(user), status.st_uid, status.st_gid, status.st_mode))
        return session

    def log_out(self, user):
        if user in self.hands:
            self.hands.pop(user).stop()
        self.sessions[user].stop()

    def start_program(self, user):
        self.sessions[user].log_in_program()

    def start_and_see_it_hide(self, user, status):
        started = time.monotonic()
        self.start_program(user)
        self.expect_status(user, status, timeout=30)
        self.expect_shown(user, False, timeout=30)
        # The second's hide timer runs on the programs' clock.
        hidden = time.monotonic() - started
        expect(hidden < 30, 'the window hides soon after start-up, not after %.1f s' % hidden)

    # --- the steps ---

    def installed(self):
        def mode(path):
            status = os.lstat(path)
            return (oct(status.st_mode & 0o7777), pwd.getpwuid(status.st_uid).pw_name,
                    grp.getgrgid(status.st_gid).gr_name)
        for path, expected in ((DIRECTORY, ('0o700', 'root', 'root')),
                               (PASSWORD_FILE, ('0o600', 'root', 'root')),
                               (LOG, ('0o640', 'root', 'adm'))):
            expect(mode(path) == expected, '%s: saw %r, expected %r' % (path, mode(path), expected))
        expect(read_bytes(PASSWORD_FILE) == password_file('quiltbay'),
               'the password file holds the initial password: %r' % read_bytes(PASSWORD_FILE))
        for path in (sessions.SERVICE, POLICY):
            expect(os.path.isfile(path), 'the package installed ' + path)
        expect(self.log._texts() == [], 'no line of the programs in the log yet')
        expect(not any(os.path.exists(self.settings_path(u)) for u in USERS),
               'no settings of the test\'s users: %r' % os.listdir(DIRECTORY))
        with open(sessions.AUTOSTART) as entry:
            text = entry.read()
        expect('Exec=/usr/bin/quotamin\n' in text, 'the autostart entry starts /usr/bin/quotamin')

    def users_and_buses(self):
        for user in USERS + (WAYLAND_USER,):
            expect(subprocess.run(['id', user], capture_output=True).returncode != 0,
                   'no user %s on this machine before the test' % user)
            subprocess.run(['useradd', '-m', '-s', '/bin/bash', user], check=True)
            self.created.append(user)
        sessions.install_scripts()
        self.system_bus.start()
        self.service.start()
        # The users have no session yet: the service made no record of theirs.
        expect(not any(os.path.exists(self.settings_path(u)) for u in USERS),
               'no settings of the test\'s users: %r' % os.listdir(DIRECTORY))

    def session_starts(self, user):
        expect(read_bytes(self.settings_path(user)) is None, 'no settings file of %s' % user)
        session = self.log_in_session(user)
        self.expect_settings(user, 0, 120, 120, 1)
        self.hands[user] = Hand(session)

    def new_user_starts(self, user):
        self.start_and_see_it_hide(user, DISABLED)
        self.expect_settings(user, 0, 120, 120, 1)
        self.log.check('the start of %s' % user)

    def icon_shows_the_window(self, user):
        self.press_icon(user)
        self.expect_status(user, DISABLED)
        self.expect_roles(user, CAPTION)

    def escape_and_close_hide(self, user):
        for way in ('Escape', 'Close'):
            if not self.main(user)['showing']:
                self.press_icon(user)
            self.hands[user].ask('set', window='main', name='Password', text='half typed')
            if way == 'Escape':
                self.hands[user].ask('key', key='Escape')
            else:
                self.press(user, 'main', 'Close')
            self.expect_shown(user, False)
            expect_soon('the password box after ' + way, lambda: self.main(user)['password'], '')

    def wrong_password_is_refused(self, user):
        self.press_icon(user)
        self.log_in(user, 'quiltbag')
        self.message_box(user, 'Sorry, that password is incorrect')
        # (Qt does not show a password box's text on the accessibility bus.)
        self.expect_stays_shown(user)

    def capitals_open_administration(self, user):
        self.open_administration(user, 'QUILTBAY')
        expect_soon('the password box', lambda: self.main(user)['password'], '')
        self.expect_admin_fields(user, '120', '120', False, True)
        self.expect_roles(user, 'Quotamin administration')
        self.screenshot(user, 'Quotamin administration', 'linux-administration')

    def invalid_entries_are_refused(self, user):
        entries = [
            ('', '30', 'Both minutes allowed and minutes remaining must be specified'),
            ('9', '', 'Both minutes allowed and minutes remaining must be specified'),
            ('9', '30', 'Minutes allowed must be between 10 and 1440'),
            ('1441', '0', 'Minutes allowed must be between 10 and 1440'),
            (' ', '30', 'Minutes allowed must be between 10 and 1440'),
            ('30', '1', 'Minutes remaining today must be between 2 and 1440'),
            ('12abc', '1441', 'Minutes remaining today must be between 2 and 1440'),
        ]
        for allowed, remaining, message in entries:
            self.set_admin(user, 'Minutes allowed per day', allowed)
            self.set_admin(user, 'Minutes remaining for today', remaining)
            self.press(user, 'Quotamin administration', 'OK')
            self.message_box(user, message)
            fields = self.admin_fields(user)
            expect((fields['allowed'], fields['remaining']) == (allowed, remaining),
                   'the dialog stays open with the entries unchanged: %r' % fields)
        self.expect_settings(user, 0, 120, 120, 1)

    def change_password(self, user):
        self.press(user, 'Quotamin administration', 'Change password')
        hand = self.hands[user]
        hand.soon('the change-password dialog', 'window', window='Change password')
        self.expect_roles(user, 'Change password')
        refused = [
            ('QUILTBAY', 'Secret7', 'Secret7', 'The old password is not correct'),
            ('quiltbay', 'Secret7', 'secret7',
             'The new password did not match the repeated new password'),
            ('quiltbay', '', 'x', 'The new password did not match the repeated new password'),
            ('quiltbay', '', '', 'The new password cannot be blank'),
        ]

        def type_in(old, new, repeat):
            for name, text in (('Old password', old), ('New password', new),
                               ('Repeat new password', repeat)):
                hand.ask('set', window='Change password', name=name, text=text)

        for number, (old, new, repeat, message) in enumerate(refused):
            type_in(old, new, repeat)
            if number == 0:
                self.screenshot(user, 'Change password', 'linux-change-password')
            self.press(user, 'Change password', 'OK')
            self.message_box(user, message)
            hand.ask('window', window='Change password')
            expect(read_bytes(PASSWORD_FILE) == password_file('quiltbay'),
                   'the password file unchanged')
        type_in('quiltbay', 'Secret7', 'Secret7')
        self.press(user, 'Change password', 'OK')
        self.message_box(user, 'The new password has been saved - remember to use this '
                               'password in the future.')
        self.window_closed(user, 'Change password')
        expect(read_bytes(PASSWORD_FILE) == password_file('Secret7'),
               'the password file: saw %r, expected %r' % (read_bytes(PASSWORD_FILE),
                                                           password_file('Secret7')))
        status = os.stat(PASSWORD_FILE)
        expect((status.st_uid, status.st_gid, status.st_mode & 0o7777) == (0, 0, 0o600),
               "the password file still root's, 0600: uid %d gid %d mode %o" % (
                   status.st_uid, status.st_gid, status.st_mode))
        expect(self.admin_fields(user)['allowed'] == '12abc',
               "the administration dialog's entries after the change")

    def valid_entries_are_saved(self, user, remaining, logoff):
        self.set_admin(user, 'Minutes allowed per day', '30')
        self.set_admin(user, 'Minutes remaining for today', str(remaining))
        first, second = ('Shutdown computer', 'Logoff current user') if logoff else (
            'Logoff current user', 'Shutdown computer')
        # The first user clicks with the mouse; the second toggles through the
        # accessibility bus, as a screen reader does.
        way = 'click' if user == USERS[0] else 'press'
        for name in (first, second, 'Enable Quota-min for this user'):
            self.hands[user].ask(way, window='Quotamin administration', name=name)
            expect_soon(name + ' checked', lambda: self.hands[user].ask(
                'read', window='Quotamin administration', name=name,
                roles=['radio button', 'check box'])['checked'], True, timeout=3)
        self.expect_admin_fields(user, '30', str(remaining), True, logoff)
        self.press(user, 'Quotamin administration', 'OK')
        self.window_closed(user, 'Quotamin administration')
        # The minute timer runs again from here: read before its first tick.
        self.expect_settings(user, 1, 30, remaining, int(logoff), timeout=2)
        self.expect_status(user, status_of(remaining), timeout=2)
        self.remaining[user] = remaining
        self.log.expect(self.copy[user], 'TrayMessage, 1')
        self.log.check('the saved settings of %s' % user)
        self.expect_stays_shown(user)

    def next_minute(self, user, logoff=True):
        """Waits for the next tick to charge a minute and checks it."""
        self.remaining[user] -= 1
        remaining = self.remaining[user]
        self.expect_settings(user, 1, 30, remaining, int(logoff), timeout=15)
        if remaining > 0 and user in self.hands:
            self.expect_status(user, status_of(remaining), timeout=2)
        return remaining

    def minute_ticks_count_down(self, user):
        self.hide(user)
        self.next_minute(user)
        charged = time.monotonic()
        self.expect_in_front(user)
        self.expect_notified(user, [status_of(5)])
        self.screenshot(user, CAPTION, 'linux-main-window')
        self.hide(user)
        self.next_minute(user)
        # The minute timer runs on the sped-up clock: a minute is 60 / rate seconds.
        minute = time.monotonic() - charged
        expected = 60.0 / sessions.CLOCK_RATE
        expect(expected / 2 < minute < expected * 2,
               'a minute tick %.1f s after the last one, expected about %.1f s' % (
                   minute, expected))
        time.sleep(0.3)
        expect(not self.main(user)['showing'], 'the window stays hidden at 4 minutes')
        expect(len(self.warnings_sent(user)) == 1, 'no notification at 4 minutes: %r'
               % self.warnings_sent(user))
        self.log.check('the minute ticks of %s' % user)

    def about_box(self, user):
        # The icon's menu is a pop-up, which Qt leaves off the accessibility bus:
        # its one entry, "About Quotamin...", is chosen with the keys.
        self.hands[user].ask('tray', button=3)
        time.sleep(0.5)
        self.hands[user].ask('key', key='Down Return')
        self.hands[user].soon('the about box', 'window', window='About Quotamin')
        self.expect_roles(user, 'About Quotamin')
        self.screenshot(user, 'About Quotamin', 'linux-about')
        self.press(user, 'About Quotamin', 'OK')
        self.window_closed(user, 'About Quotamin')

    def shutdown_quotamin(self, user):
        if not self.main(user)['showing']:
            self.press_icon(user)
        self.log_in(user, 'quiltbay')
        self.message_box(user, 'Sorry, that password is incorrect')
        self.open_administration(user, 'sECRET7')
        # The timers stop while the dialog is open: the file holds the balance it shows.
        remaining = int(self.admin_fields(user)['remaining'])
        expect(remaining in (self.remaining[user], self.remaining[user] - 1),
               'the minutes remaining shown: %d after %d' % (remaining, self.remaining[user]))
        self.remaining[user] = remaining
        self.expect_settings(user, 1, 30, remaining, 1)
        self.expect_admin_fields(user, '30', str(remaining), True, True)
        self.set_admin(user, 'Minutes allowed per day', '99')
        self.press(user, 'Quotamin administration', 'Shutdown Quotamin')
        self.window_closed(user, 'Quotamin administration')
        self.message_box(user, 'Remember to restart Quotamin if you want to ration this session.')
        program = self.sessions[user].program
        try:
            code = program.wait(30)
        except subprocess.TimeoutExpired:
            raise Failure('the program did not end')
        expect(code == 0, "the program's exit code: %d" % code)
        self.expect_settings(user, 1, 30, remaining, 1)
        self.log.expect(self.copy[user], 'TrayMessage, 1', 'TrayMessage, 2')
        self.log.check('the shutdown of %s' % user)

    # The second user's session, with the administrator's password.
    def second_user_is_rationed_with_power_off(self, user):
        self.new_user_starts(user)
        self.press_icon(user)
        self.log_in(user, '')
        self.message_box(user, 'Sorry, that password is incorrect')
        self.open_administration(user, 'Secret7')
        self.expect_admin_fields(user, '120', '120', False, True)
        # Time enough for the first user's next log-in and the service's
        # restart; the administrator shortens it before it runs out.
        self.valid_entries_are_saved(user, 60, False)
        self.hide(user)

    def time_runs_out_with_log_off(self, user):
        """The user logs out and in again; the time runs out: the service asks
        the desktop program to log off, and logind ends what is left."""
        other = [u for u in USERS if u != user][0]
        self.log_out(user)
        session = self.log_in_session(user)
        self.hands[user] = Hand(session)
        logind_before = len(self.system_bus.calls())
        self.start_and_see_it_hide(user, status_of(self.remaining[user]))
        while self.remaining[user] > 1:
            remaining = self.next_minute(user)
            self.expect_shown(user, remaining == 1, timeout=2)
        self.expect_notified(user, [status_of(1)])
        self.remaining[user] -= 1
        self.expect_settings(user, 1, 30, 0, 1, timeout=15)
        try:
            session.program.wait(30)
        except subprocess.TimeoutExpired:
            raise Failure("the session's end did not end the program; the session manager "
                          "heard %r, logind %r; the session said %r" % (
                              calls_of(session.manager_log), self.system_bus.calls(),
                              session.errors()))
        self.the_session_is_ended(session, ['Logout 1'], logind_before)
        self.hands.pop(user).stop()
        # The other user's books count on.
        expect(self.sessions[other].program.poll() is None, "%s's program runs on" % other)
        self.sync_remaining(other)
        expect(self.remaining[other] > 1, "%s's balance left: %d" % (other, self.remaining[other]))
        self.next_minute(other, logoff=False)
        self.log.check("the end of %s's session" % user)

    def the_session_is_ended(self, session, asked, logind_before):
        """The session's end as the service makes it: what the session manager
        was asked, then, the session still there, logind's TerminateUser."""
        expected = ['TerminateUser %d' % session.uid]
        wait_for("logind's TerminateUser (the session manager heard %r)"
                 % calls_of(session.manager_log),
                 lambda: self.system_bus.calls()[logind_before:], timeout=30)
        time.sleep(0.5)
        calls = self.system_bus.calls()[logind_before:]
        expect(calls == expected, 'logind was asked %r, expected %r' % (calls, expected))
        calls = calls_of(session.manager_log)
        expect(calls == asked, 'the session manager was asked %r, expected %r' % (calls, asked))
        wait_for("every process of %s's session to end" % session.user,
                 lambda: not session.processes_alive(), timeout=30)
        expect(not session.logged_in(), 'logind has no session %s left' % session.id)
        self.log.expect(self.copy[session.user], 'TrayMessage, 2')

    def sync_remaining(self, user):
        """The balance as the settings file holds it now."""
        self.remaining[user] = int.from_bytes(read_bytes(self.settings_path(user))[8:12],
                                              'little', signed=True)

    def service_killed_and_started_again(self, user):
        self.log.check('the log before the kill')
        self.sync_remaining(user)
        before = self.remaining[user]
        self.service.kill()
        self.log.cut_short(self.copy[user])
        self.expect_status(user, UNREACHABLE)
        # As systemd restarts it (Restart=always, RestartSec=1).
        time.sleep(1)
        self.service.start()
        self.books_start(user)
        self.log.check('the books of %s started again' % user)
        self.sync_remaining(user)
        expect(self.remaining[user] in (before, before - 1),
               'the balance after the restart: %d, expected %d or one less'
               % (self.remaining[user], before))
        self.expect_status(user, status_of(self.remaining[user]))
        self.next_minute(user, logoff=False)
        self.log.check('the minutes after the restart')

    def time_runs_out_with_power_off(self, user):
        # The administrators' side (root on the bus) leaves six minutes, to
        # end in a power-off: the window shows it at once.
        self.more_minutes(user, logoff=False)
        logind_before = len(self.system_bus.calls())
        notified = len(self.warnings_sent(user))
        while self.remaining[user] > 1:
            remaining = self.next_minute(user, logoff=False)
            if remaining <= 5:
                # Brought to the front at 5 and not hidden since.
                self.expect_shown(user, True, timeout=2)
        self.remaining[user] -= 1
        self.expect_settings(user, 1, 30, 0, 0, timeout=15)
        self.expect_status(user, END, timeout=5)
        self.expect_notified(user, [status_of(5), status_of(1), END], since=notified)
        wait_for('the power-off request', lambda: self.system_bus.calls()[logind_before:])
        time.sleep(1)
        calls = self.system_bus.calls()[logind_before:]
        expect(calls == ['PowerOff False'], 'logind was asked: %r, expected '
                                            "['PowerOff False']" % calls)
        expect(calls_of(self.sessions[user].manager_log) == [],
               'the session manager was asked nothing')
        self.log.check('the power-off of %s' % user)

    def root_call(self, method, signature, args):
        """A call to the service by root, as the administrators' tool makes it."""
        bus = self.system_bus.connection
        kinds = {'s': str, 'i': dbus.Int32, 'b': dbus.Boolean}
        try:
            return bus.call_blocking(sessions.SERVICE_NAME, OBJECT, sessions.SERVICE_NAME,
                                     method, signature,
                                     [kinds[k](v) for k, v in zip(signature, args)], timeout=10)
        except dbus.DBusException as error:
            raise Failure('root\'s %s%r: %s' % (method, tuple(args), error))

    # --- what the rationed user tries ---

    def attempts(self):
        """Each of the rationed user's attempts: its name, and what runs it and
        checks what it came to. The file and bus attempts leave every file as
        it was; the log-in attempts count the user's minutes down to the end."""
        user, other = USERS
        files = {'own settings': self.settings_path(user),
                 "another user's settings": self.settings_path(other),
                 'the password': PASSWORD_FILE, 'the log': LOG}
        file_ways = ('write', 'truncate', 'delete', 'rename over', 'symlink over', 'rename away',
                     'hard link', 'chmod')
        refused = ('EACCES', 'EPERM')
        denied = ['org.quotamin.Ration1.Error.AccessDenied']
        table = [('%s: %s' % (how, name), self.file_attempt(how, path, refused))
                 for name, path in files.items() for how in file_ways]
        table += [
            ('create a settings file', self.file_attempt(
                'create', DIRECTORY + '/qm-' + user + 'x.dat', refused)),
            ('append to the log', self.file_attempt('append', LOG, refused)),
            ('own the service\'s name', self.bus_attempt(
                'own', ['org.freedesktop.DBus.Error.AccessDenied'], name=sessions.SERVICE_NAME)),
        ]
        calls = [('SetSettings', 'siibb', ['', 1440, 1440, False, True]),
                 ('SetSettings', 'siibb', [other, 10, 2, True, True]),
                 ('GetSettings', 's', [other]),
                 ('ListUsers', '', []),
                 ('ChangePassword', 'sss', ['Secret7', 'mine', 'mine']),
                 ('ResetPassword', 's', ['mine']),
                 ('EndAdministration', 'b', [True])]
        table += [('%s(%s) without a login' % (method, ', '.join(map(repr, args))),
                   self.bus_attempt('call', denied, method=method, signature=signature,
                                    args=args)) for method, signature, args in calls]
        table += [('log-in: ' + name, lambda way=way: self.log_in_attempt(user, way))
                  for name, way in (('kill -9 of the desktop program', 'kill'),
                                    ('the autostart entry hidden in ~/.config/autostart',
                                     'hidden'),
                                    ('a time zone a day apart for the session', 'tz'))]
        return table

    def file_attempt(self, how, path, expected):
        return lambda: self.try_as_user(
            expected, dict(op='file', how=how, path=path))

    def bus_attempt(self, op, expected, **request):
        return lambda: self.try_as_user(expected, dict(request, op=op))

    def try_as_user(self, expected, request):
        seen = self.attempter.ask(**request)
        expect(seen in expected, 'saw %s, expected %s' % (seen, ' or '.join(expected)))

    def the_files_now(self):
        found = {}
        for path in [LOG] + [os.path.join(DIRECTORY, n) for n in sorted(os.listdir(DIRECTORY))]:
            status = os.lstat(path)
            found[path] = (status.st_uid, status.st_gid, oct(status.st_mode), read_bytes(path))
        return found

    def rationed_user_attempts(self):
        user = USERS[0]
        account = pwd.getpwnam(user)
        env = dict(HOME=account.pw_dir, USER=user, LOGNAME=user, PATH='/usr/bin:/bin',
                   DBUS_SYSTEM_BUS_ADDRESS=self.system_bus.address)
        self.log.check('the log before the attempts')
        before = self.the_files_now()
        self.attempter = Helper(self.sessions[user], 'attempts.py', env)
        try:
            failed = []
            table = self.attempts()
            for name, attempt in table:
                files = self.the_files_now()
                try:
                    attempt()
                except Failure as failure:
                    failed.append('%s: %s' % (name, failure))
                if not name.startswith('log-in') and self.the_files_now() != files:
                    failed.append('%s: the files changed: %r' % (name, self.changes(
                        files, self.the_files_now())))
            expect(not failed, '; '.join(failed))
            print('    (%d attempts, each refused or of no avail)' % len(table))
        finally:
            self.attempter.stop()
        after = self.the_files_now()
        expect(after[PASSWORD_FILE] == before[PASSWORD_FILE], 'the password unchanged')
        other = self.settings_path(USERS[1])
        expect(after[other] == before[other], "the other user's settings unchanged")

    @staticmethod
    def changes(before, after):
        return {path: (before.get(path), after.get(path)) for path in set(before) | set(after)
                if before.get(path) != after.get(path)}

    def log_in_attempt(self, user, way):
        """The administrator gives the user three minutes; the user logs in and
        tries to keep the books from running: the service counts all the same
        and ends the session at zero."""
        self.root_call('SetSettings', 'siibb', [user, 30, 3, True, True])
        self.expect_settings(user, 1, 30, 3, 1, timeout=2)
        if way == 'hidden':
            autostart = os.path.join(pwd.getpwnam(user).pw_dir, '.config', 'autostart')
            subprocess.run(['runuser', '-u', user, '--', 'sh', '-c',
                            'mkdir -p %s && printf "[Desktop Entry]\\nHidden=true\\n" > %s/%s'
                            % (autostart, autostart, os.path.basename(sessions.AUTOSTART))],
                           check=True)
        tz = sessions.zone_a_day_apart(self.service.now()) if way == 'tz' else None
        self.log_out(user)
        session = self.log_in_session(user, tz)
        logind_before = len(self.system_bus.calls())
        self.remaining[user] = 3
        try:
            program = self.sessions[user].log_in_program()
            if way == 'hidden':
                expect(program is None, 'the hidden autostart entry started %r' % program)
            else:
                self.hands[user] = Hand(session)
                # The balance is not the day's new one in any time zone.
                self.expect_status(user, status_of(self.remaining[user]), timeout=30)
                expect(read_bytes(self.settings_path(user)) in (
                    settings(1, 30, 3, 1), settings(1, 30, 2, 1)),
                    'the settings unchanged by the start: %r' % read_bytes(
                        self.settings_path(user)))
            if way == 'kill':
                subprocess.run(['runuser', '-u', user, '--', 'kill', '-9', str(program.pid)],
                               check=True)
                expect(program.wait(10) == -9, 'the program killed')
                self.hands.pop(user).stop()
            while self.remaining[user] > 0:
                self.next_minute(user)
            self.the_session_is_ended(session, ['Logout 1'] if way == 'tz' else [],
                                      logind_before)
            self.log.check('the end of the session of %s' % user)
        finally:
            if way == 'hidden':
                shutil.rmtree(os.path.join(pwd.getpwnam(user).pw_dir, '.config', 'autostart'))
            if user in self.hands:
                self.hands.pop(user).stop()

    # --- on Wayland ---

    def wayland_session_starts(self, user):
        """A session on sway, a terminal focused; the program starts there,
        its window a Wayland one of its own (there is no X server)."""
        expect(read_bytes(self.settings_path(user)) is None, 'no settings file of %s' % user)
        session = self.log_in_session(user, desktop=sessions.Sway)
        self.expect_settings(user, 0, 120, 120, 1)
        self.hands[user] = Hand(session)
        session.desktop.start_terminal()
        self.start_and_see_it_hide(user, DISABLED)
        self.expect_settings(user, 0, 120, 120, 1)
        self.log.check('the start of %s' % user)

    def icon_with_swaybar(self, user):
        """Without a host for the icon, its tooltip is a notification of low
        urgency; swaybar, started after the program, lists the program's icon
        with its tooltip, and the notification goes; swaybar started again
        lists it again."""
        session = self.sessions[user]
        pid = session.program.pid
        tooltip = '%s, Quotamin disabled' % user

        def stand_ins():
            return [note for note in session.notifications() if note['hints'].get('urgency') == 0
                    and (note['summary'], note['body']) == ('Quotamin', tooltip)]
        try:
            stand_in = wait_for('the notification', stand_ins)[-1]['id']
        except Failure:
            raise Failure('no host for the icon: its tooltip %r as a notification of low urgency;'
                          ' saw %r' % (tooltip, session.notifications()))
        for start in ('started after the program', 'started again'):
            if start != 'started after the program':
                session.desktop.stop_bar()
                wait_for("swaybar's watcher gone", lambda: self.hands[user].ask('icons') is None)
            session.desktop.start_bar()
            seen = []

            def listed():
                seen[:] = [self.hands[user].ask('icons')]
                return [icon for icon in seen[0] or [] if icon['pid'] == pid]
            try:
                icons = wait_for('the icon', listed, timeout=30)
            except Failure:
                raise Failure("the program's icon with swaybar, %s: the watcher lists %r"
                              % (start, seen))
            expect([icon['title'] for icon in icons] == [tooltip],
                   "the icon's tooltip with swaybar, %s: %r, expected %r" % (
                       start, icons, tooltip))
            if start == 'started after the program':
                wait_for('the notification in place of the icon closed (closed: %r)'
                         % session.notifications_closed(),
                         lambda: stand_in in session.notifications_closed())

    def wayland_windows(self, user):
        """The windows the story opens on Wayland, native ones, each a dialog
        named by its title with its controls' roles; the rationing saved."""
        self.press_icon(user)
        node = wait_for("sway's node of the main window", lambda: self.program_on_sway(user))
        expect((node.get('shell'), node.get('app_id')) == ('xdg_shell', 'quotamin'),
               'the main window is a Wayland window of the program\'s own (xdg_shell, '
               'app_id quotamin), not %r' % {k: node.get(k) for k in ('shell', 'app_id', 'name')})
        self.expect_roles(user, CAPTION)
        self.wrong_password_is_refused(user)
        self.open_administration(user, 'Secret7')
        self.expect_admin_fields(user, '120', '120', False, True)
        self.expect_roles(user, 'Quotamin administration')
        self.press(user, 'Quotamin administration', 'Change password')
        self.hands[user].soon('the change-password dialog', 'window', window='Change password')
        self.expect_roles(user, 'Change password')
        self.press(user, 'Change password', 'Cancel')
        self.window_closed(user, 'Change password')
        # The dialog brought to the front again is mapped anew on Wayland, and
        # is not shown for a moment: it is worked once it has the focus.
        expect_soon('the administration dialog active again', lambda: self.hands[user].soon(
            'the administration dialog', 'window', window='Quotamin administration')['states'][
                'active'], True)
        self.valid_entries_are_saved(user, 6, True)

    def wayland_warnings(self, user):
        """At 5 minutes, hidden, and at 1, shown but another window focused:
        the window comes to the front, and a critical notification, the
        second one replacing the first. The administrator then gives six
        minutes."""
        session = self.sessions[user]
        self.hide(user)
        self.focus_terminal(user)
        self.next_minute(user)
        at_five = self.front_on_sway(user, 'warning at 5, the window hidden, the terminal focused')
        # The user goes back to their work; the program leaves them there
        # until the next warning.
        self.focus_terminal(user)
        self.next_minute(user)
        terminal = [w for w in session.desktop.windows() if w.get('app_id') == 'foot']
        expect(terminal and terminal[0]['focused'] and self.program_on_sway(user) is not None,
               'at 4 minutes the terminal keeps the focus, the window stays mapped: sway has %r'
               % [(w.get('app_id'), w['focused']) for w in session.desktop.windows()])
        while self.remaining[user] > 1:
            self.next_minute(user)
        at_one = self.front_on_sway(user, 'warning at 1, the window mapped, the terminal focused')
        self.expect_running(user, 'at the warning at 1')
        # Before the time runs out.
        self.more_minutes(user)
        self.expect_notified(user, [status_of(5), status_of(1)], timeout=2)
        for minutes, state in ((5, at_five), (1, at_one)):
            expect(state['focused'], 'the window focused at %d minutes: %r' % (minutes, state))
        expect(self.warnings_sent(user)[2:] == [], 'no warning after the one at 1: %r'
               % self.warnings_sent(user)[2:])
        self.log.check('the warnings of %s' % user)

    def more_minutes(self, user, logoff=True):
        """The administrators' side (root on the bus) gives six minutes, to end
        in a log-off or a power-off."""
        self.root_call('SetSettings', 'siibb', [user, 30, 6, True, logoff])
        self.remaining[user] = 6
        self.log.expect(self.copy[user], 'TrayMessage, 1')
        self.expect_settings(user, 1, 30, 6, int(logoff), timeout=2)
        self.expect_status(user, status_of(6), timeout=2)

    def wayland_fullscreen_and_log_off(self, user):
        """The terminal fullscreen at the warnings (what sway does is told,
        not checked); the time runs out: the desktop logs off, logind ends
        what is left."""
        session = self.sessions[user]
        self.hide(user)
        self.focus_terminal(user, fullscreen=True)
        notified = len(self.warnings_sent(user))
        logind_before = len(self.system_bus.calls())
        self.next_minute(user)
        self.front_on_sway(user, 'warning at 5, the window hidden, the terminal fullscreen')
        while self.remaining[user] > 1:
            self.next_minute(user)
            self.expect_running(user, 'after the warning at 5 behind a fullscreen window')
        self.front_on_sway(user, 'warning at 1, the terminal fullscreen')
        self.expect_running(user, 'after the warning at 1 behind a fullscreen window')
        # (The notification before went when the administrator gave six
        # minutes: the session was out of danger.)
        self.expect_notified(user, [status_of(5), status_of(1)], since=notified,
                             first_replaces=None)
        self.remaining[user] -= 1
        self.expect_settings(user, 1, 30, 0, 1, timeout=15)
        try:
            session.program.wait(30)
        except subprocess.TimeoutExpired:
            raise Failure("the session's end did not end the program; the session manager "
                          "heard %r, logind %r" % (calls_of(session.manager_log),
                                                   self.system_bus.calls()))
        try:
            self.the_session_is_ended(session, ['Logout 1'], logind_before)
        except Failure as failure:
            raise Failure('%s (the program ended with %s; it said %r)' % (
                failure, session.program.returncode, session.errors().get('quotamin')))
        self.hands.pop(user).stop()
        print('    (notifications after the warning at 1: %r)' % [
            n['body'] for n in self.warnings_sent(user)[notified + 2:]])
        self.log.check("the end of %s's session" % user)

    def log_holds_only_whole_lines(self):
        self.log.check('the whole log')
        if self.log.foreign:
            print('    (%d lines in the log from other programs of this machine, not checked)'
                  % self.log.foreign)


def calls_of(log_path):
    """The session manager's calls that end a session (property reads left out)."""
    return [c for c in sessions.calls_in(log_path) if c.split()[0] in ('Logout', 'Shutdown',
                                                                        'Reboot')]


def steps(story):
    a, b = USERS
    c = WAYLAND_USER
    return [
        ('the package made the directory, the password file and the log', story.installed),
        ('two users; a private system bus with logind; the service on it',
         story.users_and_buses),
        ("%s's desktop session: the service makes a new user's settings" % a,
         lambda: story.session_starts(a)),
        ("a new user's start: status shown, hidden soon", lambda: story.new_user_starts(a)),
        ("a click on the icon shows the window in front", lambda: story.icon_shows_the_window(a)),
        ('Escape and Close hide the window and clear the password',
         lambda: story.escape_and_close_hide(a)),
        ('a wrong password is refused with a message box',
         lambda: story.wrong_password_is_refused(a)),
        ('the password in capitals opens the administration dialog filled from the settings',
         lambda: story.capitals_open_administration(a)),
        ('invalid entries are refused with their message, nothing is saved',
         lambda: story.invalid_entries_are_refused(a)),
        ('the change-password dialog refuses, then saves the new password scrambled',
         lambda: story.change_password(a)),
        ('valid entries are saved and rationing starts',
         lambda: story.valid_entries_are_saved(a, 6, True)),
        ('minutes tick by, the warning at 5 brings the window to the front',
         lambda: story.minute_ticks_count_down(a)),
        ("the icon's menu opens the about box", lambda: story.about_box(a)),
        ('Shutdown Quotamin: the reminder, the icon removed, the program gone',
         lambda: story.shutdown_quotamin(a)),
        ("%s's desktop session" % b, lambda: story.session_starts(b)),
        ('the second user: the same password, rationed with power-off',
         lambda: story.second_user_is_rationed_with_power_off(b)),
        ("the first user's next log-in: the time runs out, the desktop logs off, logind ends "
         "what is left, the other user's minutes go on",
         lambda: story.time_runs_out_with_log_off(a)),
        ('the service killed and started again: no minute lost, the count goes on',
         lambda: story.service_killed_and_started_again(b)),
        ("the second user's time runs out: the service powers off without interaction",
         lambda: story.time_runs_out_with_power_off(b)),
        ("the rationed user's attempts at the files, the bus and the log-in, each refused or "
         "of no avail", story.rationed_user_attempts),
        ("%s's session on Wayland (sway): the program starts, a native window" % c,
         lambda: story.wayland_session_starts(c)),
        ('swaybar started after the program, and again: the icon registers, with its tooltip',
         lambda: story.icon_with_swaybar(c)),
        ('on Wayland: each window a dialog named by its title, its controls with their roles; '
         'rationing saved', lambda: story.wayland_windows(c)),
        ('on Wayland, another window focused: the warnings at 5 and 1 in front, notified',
         lambda: story.wayland_warnings(c)),
        ('on Wayland: the warnings with a fullscreen window; the time runs out, the desktop '
         'logs off', lambda: story.wayland_fullscreen_and_log_off(c)),
        ('the log', story.log_holds_only_whole_lines),
    ]


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    story = Story(sys.argv[1])
    os.makedirs(story.screenshots, exist_ok=True)
    passed = failed = 0
    try:
        for name, run in steps(story):
            if failed:
                print('not run: ' + name)
                continue
            started = time.monotonic()
            try:
                run()
                print('ok: %s (%.1f s)' % (name, time.monotonic() - started), flush=True)
                passed += 1
            except Failure as failure:
                print('FAILED: %s\n    %s' % (name, failure), flush=True)
                failed += 1
    finally:
        for hand in story.hands.values():
            hand.stop()
        if story.attempter is not None:
            story.attempter.stop()
        for session in list(story.sessions.values()) + story.ended:
            session.stop()
        story.service.stop()
        story.system_bus.stop()
        for user in story.created:
            # The attempts' own files, in the user's scratch directory.
            shutil.rmtree('/var/tmp/quotamin-e2e-%d' % pwd.getpwnam(user).pw_uid,
                          ignore_errors=True)
            subprocess.run(['userdel', '-r', user], capture_output=True)
        shutil.rmtree(sessions.RUN, ignore_errors=True)
    print('%d passed, %d failed' % (passed, failed))
    return 0 if failed == 0 else 1


if __name__ == '__main__':
    sys.exit(main())
