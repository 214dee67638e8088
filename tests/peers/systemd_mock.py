#!/usr/bin/python3
"""Fills python-dbusmock's systemd template on a private bus with units.

Usage: systemd_mock.py BUS_ADDRESS [NAME|DESCRIPTION|ACTIVE_STATE|UNIT_FILE_STATE ...]
The template has no ListUnits: it is added here, answering from the mock's
own units. Prints "ready" once the units are in place; exits 1 while the
mock has not claimed its name yet.
"""
import sys

import dbus

SERVICE = 'org.freedesktop.systemd1'
MANAGER_PATH = '/org/freedesktop/systemd1'
MANAGER = 'org.freedesktop.systemd1.Manager'
UNIT = 'org.freedesktop.systemd1.Unit'
MOCK = 'org.freedesktop.DBus.Mock'

LIST_UNITS = '''
ret = []
for name, path in self.units.items():
    props = objects[path].props.get('org.freedesktop.systemd1.Unit', {})
    ret.append((name, props.get('Description', ''), props.get('LoadState', 'loaded'),
                props.get('ActiveState', ''), 'dead', '', dbus.ObjectPath(path),
                dbus.UInt32(0), '', dbus.ObjectPath('/')))
'''


def main():
    bus = dbus.bus.BusConnection(sys.argv[1])
    try:
        manager = dbus.Interface(bus.get_object(SERVICE, MANAGER_PATH), MOCK)
        manager.AddMethod(MANAGER, 'ListUnits', '', 'a(ssssssouso)', LIST_UNITS)
    except dbus.exceptions.DBusException:
        return 1
    for spec in sys.argv[2:]:
        name, description, active, file_state = spec.split('|')
        manager.AddMockUnit(name)
        path = bus.get_object(SERVICE, MANAGER_PATH).GetUnit(name, dbus_interface=MANAGER)
        unit = dbus.Interface(bus.get_object(SERVICE, path), MOCK)
        unit.AddProperty(UNIT, 'Description', description)
        if file_state:
            unit.AddProperty(UNIT, 'UnitFileState', file_state)
        unit.UpdateProperties(UNIT, {'ActiveState': active})
    print('ready')
    return 0


if __name__ == '__main__':
    sys.exit(main())
