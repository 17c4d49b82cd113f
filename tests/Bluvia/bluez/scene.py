#!/usr/bin/python3
"""Sets up and inspects the mock BlueZ (python-dbusmock's bluez5 template)
on the bus named by DBUS_SYSTEM_BUS_ADDRESS, for the battery-device tests.

  scene.py mouse ADDRESS NAME PERCENT   an adapter (once) and a linked
                                        low-energy mouse with Battery1 and a
                                        Device Information service
  scene.py devices COUNT [info]         that many linked devices with Battery1
                                        (and a Device Information service)
  scene.py advertise ADDRESS COMPANY    an unlinked device seen with the
                                        company's manufacturer data
  scene.py power on|off                 the adapter's Powered property
  scene.py percentage ADDRESS VALUE     Battery1.Percentage of a device
  scene.py calls ADDRESS                the device's recorded method calls,
                                        one name a line
"""
import sys

import dbus

BUS = dbus.bus.BusConnection(__import__('os').environ['DBUS_SYSTEM_BUS_ADDRESS'])
MOCK = 'org.freedesktop.DBus.Mock'
ADAPTER = '/org/bluez/hci0'
BASE = '-0000-1000-8000-00805f9b34fb'


def obj(path):
    return BUS.get_object('org.bluez', path)


def device_path(address):
    return ADAPTER + '/dev_' + address.replace(':', '_').upper()


def ensure_adapter():
    try:
        obj(ADAPTER).Get('org.bluez.Adapter1', 'Powered', dbus_interface=dbus.PROPERTIES_IFACE)
    except dbus.exceptions.DBusException:
        obj('/').AddAdapter('hci0', 'ostravo-test', dbus_interface='org.bluez.Mock')


def text_value(text):
    return 'ret = dbus.Array([dbus.Byte(b) for b in %r], signature="y")' % list(text.encode())


def linked_device(address, name, percent, uuids, with_information):
    ensure_adapter()
    path = obj('/').AddDevice('hci0', address, name, dbus_interface='org.bluez.Mock')
    dev = obj(path)
    dev.AddProperties('org.bluez.Battery1', {'Percentage': dbus.Byte(int(percent), variant_level=1)},
                      dbus_interface=MOCK)
    dev.UpdateProperties('org.bluez.Device1', {
        'Connected': dbus.Boolean(True, variant_level=1),
        'ServicesResolved': dbus.Boolean(True, variant_level=1),
        'Paired': dbus.Boolean(True, variant_level=1),
        'UUIDs': dbus.Array(['0000%s%s' % (u, BASE) for u in uuids], signature='s', variant_level=1),
        'Appearance': dbus.UInt16(0x03C2, variant_level=1),
    }, dbus_interface=MOCK)
    if not with_information:
        return path
    service = path + '/service0010'
    root = obj('/')
    root.AddObject(service, 'org.bluez.GattService1', {
        'UUID': dbus.String('0000180a' + BASE, variant_level=1),
        'Device': dbus.ObjectPath(path, variant_level=1),
        'Primary': dbus.Boolean(True, variant_level=1),
    }, [], dbus_interface=MOCK)
    for handle, uuid, value in (('0011', '2a29', 'Ostravo Labs'), ('0013', '2a24', 'OL-M1'),
                                ('0015', '2a26', '1.4.2')):
        root.AddObject(service + '/char' + handle, 'org.bluez.GattCharacteristic1', {
            'UUID': dbus.String('0000' + uuid + BASE, variant_level=1),
            'Service': dbus.ObjectPath(service, variant_level=1),
            'Flags': dbus.Array(['read'], signature='s', variant_level=1),
        }, [('ReadValue', 'a{sv}', 'ay', text_value(value))], dbus_interface=MOCK)
    return path


def main(args):
    command = args[0]
    if command == 'mouse':
        linked_device(args[1], args[2], args[3], ['180f', '180a', '1812'], True)
    elif command == 'devices':
        for i in range(int(args[1])):
            linked_device('C0:00:00:00:%02X:%02X' % (i // 256, i % 256), 'Device %d' % i, 50 + i % 50,
                          ['180f', '180a', '1812'], len(args) > 2 and args[2] == 'info')
    elif command == 'advertise':
        ensure_adapter()
        path = obj('/').AddDevice('hci0', args[1], '', dbus_interface='org.bluez.Mock')
        data = dbus.Dictionary({dbus.UInt16(int(args[2])): dbus.Array([dbus.Byte(1), dbus.Byte(2)], signature='y',
                                                                    variant_level=1)}, signature='qv')
        device = obj(path)
        device.Set('org.bluez.Device1', 'ManufacturerData', data, dbus_interface=dbus.PROPERTIES_IFACE)
        device.Set('org.bluez.Device1', 'RSSI', dbus.Int16(-48), dbus_interface=dbus.PROPERTIES_IFACE)
    elif command == 'power':
        ensure_adapter()
        obj(ADAPTER).Set('org.bluez.Adapter1', 'Powered', dbus.Boolean(args[1] == 'on'),
                         dbus_interface=dbus.PROPERTIES_IFACE)
    elif command == 'percentage':
        obj(device_path(args[1])).UpdateProperties('org.bluez.Battery1', {
            'Percentage': dbus.Byte(int(args[2]), variant_level=1)}, dbus_interface=MOCK)
    elif command == 'calls':
        for call in obj(device_path(args[1])).GetCalls(dbus_interface=MOCK):
            print(call[1])
    else:
        sys.exit('unknown command ' + command)
    print('done')


if __name__ == '__main__':
    main(sys.argv[1:])
