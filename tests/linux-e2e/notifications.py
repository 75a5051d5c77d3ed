"""A notification server on a user's session bus, as a python-dbusmock
template: python-dbusmock's own notification server, whose Notify and
CloseNotification also write what they were sent, one JSON line per call,
to the file given as `record` (the mock's log writes a body's line ends as
they are)."""

import dbusmock.templates.notification_daemon as notification_daemon

BUS_NAME = notification_daemon.BUS_NAME
MAIN_OBJ = notification_daemon.MAIN_OBJ
MAIN_IFACE = notification_daemon.MAIN_IFACE
SYSTEM_BUS = False


def load(mock, parameters):
    notification_daemon.load(mock, {})
    # The same answer as the template's: the id replaced, else a new one.
    mock.AddMethod(MAIN_IFACE, 'Notify', 'susssasa{sv}i', 'u', '''import json
if args[1]:
    ret = args[1]
else:
    ret = self.next_id
    self.next_id += 1
with open(%r, 'a') as record:
    record.write(json.dumps({
        'app_name': str(args[0]), 'replaces_id': int(args[1]), 'app_icon': str(args[2]),
        'summary': str(args[3]), 'body': str(args[4]), 'actions': [str(a) for a in args[5]],
        'hints': {str(k): int(v) if isinstance(v, int) else str(v)
                  for k, v in args[6].items()},
        'expire_timeout': int(args[7]), 'id': int(ret)}) + '\\n')
''' % parameters['record'])
    # The template's answer too: the notification goes, closed by a call.
    mock.AddMethod(MAIN_IFACE, 'CloseNotification', 'u', '', '''import json
with open(%r, 'a') as record:
    record.write(json.dumps({'closed': int(args[0])}) + '\\n')
if args[0] < self.next_id:
    self.EmitSignal('', 'NotificationClosed', 'uu', [args[0], 3])
''' % parameters['record'])
