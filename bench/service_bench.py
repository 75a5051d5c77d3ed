"""What the system service costs with 1, 100 and 1,000 users in session: its
resident and proportional memory (RSS, PSS) and the processor time it spends
per minute, in all and per user. Not a test: it prints figures.

It runs the service as the service test does (a private system bus with the
mock logind, a state directory and log of its own), with the users in a copy
of /etc/passwd that only the service sees: the service runs in a mount
namespace of its own where the copy is bound over /etc/passwd, so that the
accounts exist for getpwuid_r and nothing of the machine changes.

Run as root: /usr/bin/python3 bench/service_bench.py --service PATH [--minutes N]
(a minute is --minute-ms long, 2,000 ms unless told)."""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'tests', 'service'))
import service_test  # noqa: E402  (the test's bus and mock logind)

FIRST_UID = 40001


class Account:
    def __init__(self, uid, name):
        self.pw_uid = uid
        self.pw_name = name


def passwd_with(accounts, path):
    with open('/etc/passwd') as source, open(path, 'w') as out:
        out.write(source.read())
        for account in accounts:
            out.write('%s:x:%d:%d::/nonexistent:/usr/sbin/nologin\n' % (
                account.pw_name, account.pw_uid, account.pw_uid))


def memory(pid):
    """RSS, PSS and the private dirty part of the RSS (the heap and the
    stacks, which the users' books add to; a library's clean pages count as
    private whenever no other process maps them at that moment), in KiB."""
    values = {}
    with open('/proc/%d/smaps_rollup' % pid) as source:
        for line in source:
            name, _, rest = line.partition(':')
            if name in ('Rss', 'Pss', 'Private_Dirty'):
                values[name] = int(rest.split()[0])
    return values['Rss'], values['Pss'], values['Private_Dirty']


def cpu_seconds(pid):
    """Time on a processor of all the service's threads, to the nanosecond
    (the clock ticks of /proc/<pid>/stat are 10 ms, coarser than one user's
    minute)."""
    total = 0
    for task in os.listdir('/proc/%d/task' % pid):
        with open('/proc/%d/task/%s/schedstat' % (pid, task)) as source:
            total += int(source.read().split()[0])
    return total / 1e9


def ticks_in(log):
    try:
        with open(log) as source:
            return sum(1 for line in source if 'OnTimer elapsed=' in line)
    except FileNotFoundError:
        return 0


def run(bus, service, work, users, minute_ms, minutes):
    accounts = [Account(FIRST_UID + n, 'qsb%04d' % n) for n in range(users)]
    state = tempfile.mkdtemp(dir=work)
    log = os.path.join(state, 'quotamin.log')
    passwd = os.path.join(state, 'passwd')
    passwd_with(accounts, passwd)
    for account in accounts:
        # Rationed, with more minutes than the run takes.
        with open(os.path.join(state, 'qm-%s.dat' % account.pw_name), 'wb') as out:
            out.write(service_test.record(1, 1440, 1440, 1, service_test.today()))
    process = subprocess.Popen(
        ['unshare', '--mount', '--propagation', 'private', '--', 'sh', '-c',
         'mount --bind "$0" /etc/passwd && exec "$@"', passwd, service,
         '--bus', bus.address, '--state-dir', state, '--log', log,
         '--minute-ms', str(minute_ms), '--logoff-grace-ms', '1000'])
    try:
        service_test.wait_for('the service', lambda: bus.has_owner(service_test.NAME))
        idle_rss, idle_pss, idle_private = memory(process.pid)
        for account in accounts:
            bus.add_session(account)
        service_test.wait_for('every start-up', lambda: _count(log, 'OnInitDialog') == users,
                              timeout=300)
        # From the first whole minute on.
        start_ticks = ticks_in(log)
        service_test.wait_for('a minute', lambda: ticks_in(log) >= start_ticks + users,
                              timeout=300)
        cpu_start = cpu_seconds(process.pid)
        ticks_start = ticks_in(log)
        service_test.wait_for('the minutes', lambda: ticks_in(log) >= ticks_start + users *
                              minutes, timeout=600)
        cpu = cpu_seconds(process.pid) - cpu_start
        rss, pss, private = memory(process.pid)
        return {'users': users, 'idle_rss': idle_rss, 'idle_pss': idle_pss, 'rss': rss,
                'pss': pss, 'idle_private': idle_private, 'private': private,
                'cpu_per_minute': cpu / minutes}
    finally:
        process.terminate()
        process.wait(30)
        bus.remove_all_sessions()
        shutil.rmtree(state, ignore_errors=True)


def _count(log, text):
    try:
        with open(log) as source:
            return sum(1 for line in source if text in line)
    except FileNotFoundError:
        return 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--service', required=True)
    parser.add_argument('--minutes', type=int, default=5)
    parser.add_argument('--minute-ms', type=int, default=2000)
    parser.add_argument('--users', type=int, nargs='*', default=[1, 100, 1000])
    options = parser.parse_args()
    os.environ.pop('TZ', None)
    time.tzset()
    work = tempfile.mkdtemp(prefix='quotamind-bench-')
    os.chmod(work, 0o755)
    bus = service_test.Bus(work)
    results = []
    try:
        for users in options.users:
            results.append(run(bus, os.path.abspath(options.service), work, users,
                               options.minute_ms, options.minutes))
    finally:
        bus.stop()
        shutil.rmtree(work, ignore_errors=True)
    print('minute: %d ms, %d minutes measured' % (options.minute_ms, options.minutes))
    # Idle: the service on the bus with nobody in session. The PSS shares the
    # libraries' pages among every process that maps them at that moment, so
    # it moves with the rest of the machine; the private dirty part does not.
    print('%6s %9s %9s %9s %9s %9s %9s %11s %11s %13s %13s' % (
        'users', 'RSS idle', 'PSS idle', 'dirty idl', 'RSS', 'PSS', 'dirty', 'RSS/user',
        'dirty/user', 'CPU ms/min', 'CPU ms/user'))
    for r in results:
        print('%6d %9d %9d %9d %9d %9d %9d %11.1f %11.1f %13.1f %13.3f' % (
            r['users'], r['idle_rss'], r['idle_pss'], r['idle_private'], r['rss'], r['pss'],
            r['private'], (r['rss'] - r['idle_rss']) / r['users'],
            (r['private'] - r['idle_private']) / r['users'], r['cpu_per_minute'] * 1000,
            r['cpu_per_minute'] * 1000 / r['users']))
    print('(memory in KiB; CPU: processor time of all the service\'s threads per minute)')


if __name__ == '__main__':
    main()
