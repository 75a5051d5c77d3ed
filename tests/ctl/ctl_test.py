#!/usr/bin/python3
"""quotaminctl against a python-dbusmock stand-in of org.quotamin.Ration1.

The stand-in runs on a private bus that any user may connect to, with canned
answers and errors set per test; the tool is pointed at it with --bus. Run as
root, the tool is tried both as root (no password, no Unlock) and, through
setpriv, as the unprivileged user nobody (the administrator password from
standard input, Unlock before the command). Usage: ctl_test.py QUOTAMINCTL
"""

import os
import shutil
import subprocess
import sys
import tempfile
import textwrap
import unittest

import dbus
import dbusmock

SERVICE = 'org.quotamin.Ration1'
PATH = '/org/quotamin/Ration1'
INTERFACE = 'org.quotamin.Ration1'
ERROR = 'org.quotamin.Ration1.Error.'
NOBODY = 65534
IS_ROOT = os.geteuid() == 0

BUS_CONFIG = '''<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path={socket}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
'''

# The methods of the stand-in, each with its canned answer.
METHODS = [
    ('Unlock', 's', 'b', 'ret = True'),
    ('ListUsers', '', 'a(siiiib)',
     'ret = [("alice", 90, 12, 1, 1, True), ("bartholomew", 1440, 1440, 0, 0, False)]'),
    ('GetSettings', 's', 'siiii', 'ret = (args[0], 120, 42, 1, 1)'),
    ('SetSettings', 'siibb', '', ''),
    ('ChangePassword', 'sss', '', ''),
    ('ResetPassword', 's', '', ''),
]


def raising(error, message):
    return f'raise dbus.exceptions.DBusException({message!r}, name={error!r})'


class Bus:
    """A private bus in a directory of its own, open to every user."""

    def __init__(self, directory):
        os.makedirs(directory)
        os.chmod(directory, 0o755)
        socket = os.path.join(directory, 'bus')
        config = os.path.join(directory, 'bus.conf')
        with open(config, 'w', encoding='utf-8') as out:
            out.write(BUS_CONFIG.format(socket=socket))
        self.pid, self.address = dbusmock.DBusTestCase.start_dbus(conf=config)
        os.chmod(socket, 0o666)

    def stop(self):
        dbusmock.DBusTestCase.stop_dbus(self.pid)


class QuotaminctlTest(dbusmock.DBusTestCase):

    @classmethod
    def setUpClass(cls):
        cls.directory = tempfile.mkdtemp(prefix='quotaminctl-test-')
        os.chmod(cls.directory, 0o755)
        # A copy every user may run, wherever the build tree lies.
        cls.tool = os.path.join(cls.directory, 'quotaminctl')
        shutil.copy(sys.argv[1], cls.tool)
        os.chmod(cls.tool, 0o755)
        cls.bus = Bus(os.path.join(cls.directory, 'service'))
        cls.empty_bus = Bus(os.path.join(cls.directory, 'empty'))
        os.environ['DBUS_SYSTEM_BUS_ADDRESS'] = cls.bus.address
        cls.server = cls.spawn_server(SERVICE, PATH, INTERFACE, system_bus=True,
                                      stdout=subprocess.DEVNULL)
        cls.connection = dbus.bus.BusConnection(cls.bus.address)
        cls.mock = dbus.Interface(cls.connection.get_object(SERVICE, PATH), dbusmock.MOCK_IFACE)
        cls.mock.AddMethods(INTERFACE, METHODS)

    @classmethod
    def tearDownClass(cls):
        cls.server.terminate()
        cls.server.wait()
        cls.bus.stop()
        cls.empty_bus.stop()
        shutil.rmtree(cls.directory, ignore_errors=True)

    def setUp(self):
        self.mock.AddMethods(INTERFACE, METHODS)
        self.mock.ClearCalls()

    def answer(self, method, code):
        """Gives one method of the stand-in another answer for this test."""
        in_sig, out_sig = next((m[1], m[2]) for m in METHODS if m[0] == method)
        self.mock.AddMethod(INTERFACE, method, in_sig, out_sig, code)

    def calls(self):
        """The stand-in's calls so far, as (method, arguments) in order."""
        def plain(value):
            if isinstance(value, dbus.Boolean):
                return bool(value)
            return int(value) if isinstance(value, int) else str(value)
        return [(str(name), [plain(a) for a in args]) for _, name, args in self.mock.GetCalls()]

    def run_tool(self, *arguments, stdin='', as_nobody=False, bus=None):
        """Runs the tool without a terminal; returns (status, stdout, stderr)."""
        command = [self.tool, '--bus', bus or self.bus.address, *arguments]
        if as_nobody and IS_ROOT:
            command = ['setpriv', f'--reuid={NOBODY}', f'--regid={NOBODY}', '--clear-groups',
                       '--', *command]
        done = subprocess.run(command, input=stdin, capture_output=True, text=True,
                              timeout=60, start_new_session=True, check=False)
        return done.returncode, done.stdout, done.stderr

    def assert_failure(self, result, status, message=None):
        code, out, err = result
        self.assertEqual(code, status, err)
        self.assertEqual(out, '')
        # One line on standard error, saying who speaks.
        self.assertRegex(err, r'\Aquotaminctl: [^\n]+\n\Z')
        if message is not None:
            self.assertEqual(err, f'quotaminctl: {message}\n')

    # What a script gets wrong is refused before the bus is spoken to.
    def test_usage_errors_exit_1_without_a_call(self):
        cases = [
            [],
            ['frobnicate'],
            ['show'],
            ['show', ''],
            ['set', 'bob'],
            ['set', 'bob', '--allowed'],
            ['set', 'bob', '--allowed', 'ten'],
            ['set', 'bob', '--allowed', '90m'],
            ['set', 'bob', '--remaining', '99999999999'],
            ['set', 'bob', '--enabled', 'maybe'],
            ['set', 'bob', '--action', 'reboot'],
            ['list', 'extra'],
            ['show', 'bob', 'carol'],
            ['list', '--allowed', '90'],
            ['--verbose', 'list'],
        ]
        for arguments in cases:
            with self.subTest(arguments=arguments):
                self.assert_failure(self.run_tool(*arguments), 1)
        self.assertEqual(self.calls(), [])

    def test_help_names_every_exit_status(self):
        code, out, err = self.run_tool('--help')
        self.assertEqual((code, err), (0, ''))
        for status in range(8):
            self.assertRegex(out, rf'\n  {status}  \S')
        self.assertEqual(self.calls(), [])

    @unittest.skipUnless(IS_ROOT, 'root is needed to act as root')
    def test_root_lists_without_a_password(self):
        code, out, err = self.run_tool('list')
        self.assertEqual((code, err), (0, ''))
        self.assertEqual(out, textwrap.dedent('''\
            USER         ALLOWED  REMAINING  ENABLED  ACTION    IN SESSION
            alice             90         12      yes  logoff    yes
            bartholomew     1440       1440       no  shutdown  no
            '''))
        self.assertEqual(self.calls(), [('ListUsers', [])])

    @unittest.skipUnless(IS_ROOT, 'root is needed to act as root')
    def test_root_shows_a_record(self):
        code, out, err = self.run_tool('show', 'bob')
        self.assertEqual((code, err), (0, ''))
        self.assertEqual(out, 'user: bob\nallowed: 120\nremaining: 42\nenabled: yes\n'
                              'action: logoff\n')
        self.assertEqual(self.calls(), [('GetSettings', ['bob'])])

    @unittest.skipUnless(IS_ROOT, 'root is needed to act as root')
    def test_set_changes_only_what_was_given(self):
        # The record read is (bob, 120, 42, enabled, log off).
        cases = [
            (['--allowed', '300'], ['bob', 300, 42, True, True]),
            (['--remaining=7', '--action', 'shutdown'], ['bob', 120, 7, True, False]),
            (['--enabled', 'no', '--action', 'logoff'], ['bob', 120, 42, False, True]),
            # Out of range: the service is the one to say so.
            (['--allowed', '5'], ['bob', 5, 42, True, True]),
        ]
        for options, stored in cases:
            with self.subTest(options=options):
                self.mock.ClearCalls()
                code, out, err = self.run_tool('set', 'bob', *options)
                self.assertEqual((code, out, err), (0, '', ''))
                self.assertEqual(self.calls(), [('GetSettings', ['bob']),
                                                ('SetSettings', stored)])

    # Each error of the service has the status a script can act on, and its
    # message is shown as it is.
    def test_service_errors_give_their_exit_status(self):
        cases = [
            ('AccessDenied', 2),
            ('OldPasswordWrong', 2),
            ('InvalidValue', 4),
            ('PasswordMismatch', 4),
            ('PasswordBlank', 4),
            ('NoSuchUser', 5),
            ('NotRationed', 5),
            ('SaveFailed', 6),
            ('ReadFailed', 6),
            ('TryLater', 7),
            ('LimitReached', 7),
        ]
        for name, status in cases:
            message = f'{name}: the canned message'
            with self.subTest(error=name):
                self.answer('GetSettings', raising(ERROR + name, message))
                self.assert_failure(self.run_tool('--password-stdin', 'show', 'bob',
                                                  stdin='secret\n', as_nobody=True),
                                    status, message)
                self.answer('SetSettings', raising(ERROR + name, message))
                self.answer('GetSettings', METHODS[2][3])
                self.assert_failure(self.run_tool('--password-stdin', 'set', 'bob',
                                                  '--allowed', '90', stdin='secret\n',
                                                  as_nobody=True), status, message)

    def test_a_value_out_of_range_shows_the_services_text(self):
        text = 'Minutes allowed must be between 10 and 1440.'
        self.answer('SetSettings', raising(ERROR + 'InvalidValue', text))
        self.assert_failure(self.run_tool('--password-stdin', 'set', 'bob', '--allowed', '5',
                                          stdin='secret\n', as_nobody=True), 4, text)

    def test_no_service_exits_3(self):
        cases = [
            ('nobody owns the name', self.empty_bus.address),
            ('no bus at all', f'unix:path={self.directory}/no-such-bus'),
        ]
        for what, address in cases:
            with self.subTest(what=what):
                self.assert_failure(self.run_tool('--password-stdin', 'list', stdin='secret\n',
                                                  as_nobody=True, bus=address), 3)

    def test_others_unlock_before_the_command(self):
        code, out, err = self.run_tool('--password-stdin', 'show', 'bob', stdin='secret\n',
                                       as_nobody=True)
        self.assertEqual((code, err), (0, ''))
        self.assertIn('allowed: 120\n', out)
        self.assertEqual(self.calls(), [('Unlock', ['secret']), ('GetSettings', ['bob'])])

    def test_a_refused_unlock_stops_before_the_command(self):
        cases = [
            ('ret = False', 2, 'the administrator password is wrong'),
            (raising(ERROR + 'TryLater', 'Too many wrong passwords: try again in 30 seconds.'),
             7, 'Too many wrong passwords: try again in 30 seconds.'),
        ]
        for code, status, message in cases:
            with self.subTest(answer=code):
                self.mock.ClearCalls()
                self.answer('Unlock', code)
                self.assert_failure(self.run_tool('--password-stdin', 'list', stdin='wrong\n',
                                                  as_nobody=True), status, message)
                self.assertEqual(self.calls(), [('Unlock', ['wrong'])])

    def test_no_password_to_read_exits_1(self):
        cases = [
            ('standard input is empty', ['--password-stdin', 'list']),
            # The test runs the tool in a session without a terminal.
            ('no terminal', ['list']),
        ]
        for what, arguments in cases:
            with self.subTest(what=what):
                self.assert_failure(self.run_tool(*arguments, as_nobody=True), 1)
        self.assertEqual(self.calls(), [])

    def test_others_change_the_password_with_the_old_one(self):
        code, out, err = self.run_tool('--password-stdin', 'password',
                                       stdin='old\nn3w pass\nn3w pass\n', as_nobody=True)
        self.assertEqual((code, out, err), (0, '', ''))
        self.assertEqual(self.calls(), [('Unlock', ['old']),
                                        ('ChangePassword', ['old', 'n3w pass', 'n3w pass'])])

    @unittest.skipUnless(IS_ROOT, 'root is needed to act as root')
    def test_root_resets_the_password(self):
        code, out, err = self.run_tool('--password-stdin', 'password', stdin='n3w\nn3w\n')
        self.assertEqual((code, out, err), (0, '', ''))
        self.assertEqual(self.calls(), [('ResetPassword', ['n3w'])])
        self.mock.ClearCalls()
        self.assert_failure(self.run_tool('--password-stdin', 'password', stdin='n3w\nnew\n'), 4)
        self.assert_failure(self.run_tool('--password-stdin', 'password', stdin='n3w\n'), 1)
        self.assertEqual(self.calls(), [])


if __name__ == '__main__':
    unittest.main(argv=sys.argv[:1], verbosity=2)
