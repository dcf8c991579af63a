#!/usr/bin/python3
# The desktop's side of the tray for the end-to-end run: a status-notifier watcher on the
# session bus, so the program's tray item registers as it does under a desktop panel, and
# a click on one of the item's menu entries, as the panel makes it.
#
#   tray.py watch FILE         serve the watcher; each registered item is written to FILE
#   tray.py click FILE LABEL   click the menu entry LABEL of the last registered item
import sys

import gi

gi.require_version('Gio', '2.0')
from gi.repository import Gio, GLib  # noqa: E402

WATCHER = """
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>
"""


def watch(path):
    items = []
    node = Gio.DBusNodeInfo.new_for_xml(WATCHER)

    def on_call(conn, sender, _obj, _iface, method, params, invocation):
        if method == 'RegisterStatusNotifierItem':
            service = params.unpack()[0]
            # An item names itself by its object path (on the caller's connection) or by a bus name.
            item = f'{sender} {service}' if service.startswith('/') else f'{service} /StatusNotifierItem'
            items.append(item)
            with open(path, 'a', encoding='utf-8') as f:
                f.write(item + '\n')
            conn.emit_signal(None, '/StatusNotifierWatcher', 'org.kde.StatusNotifierWatcher',
                             'StatusNotifierItemRegistered', GLib.Variant('(s)', (item,)))
        invocation.return_value(None)

    def on_property(_conn, _sender, _obj, _iface, name):
        return {
            'RegisteredStatusNotifierItems': GLib.Variant('as', items),
            'IsStatusNotifierHostRegistered': GLib.Variant('b', True),
            'ProtocolVersion': GLib.Variant('i', 0),
        }[name]

    def on_bus(conn, _name):
        conn.register_object('/StatusNotifierWatcher', node.interfaces[0], on_call, on_property, None)

    Gio.bus_own_name(Gio.BusType.SESSION, 'org.kde.StatusNotifierWatcher', Gio.BusNameOwnerFlags.NONE,
                     on_bus, None, lambda *_: sys.exit('cannot own the watcher name'))
    GLib.MainLoop().run()


def find(layout, label):
    item_id, props, children = layout
    if props.get('label', '').replace('_', '') == label:
        return item_id
    for child in children:
        found = find(child, label)
        if found is not None:
            return found
    return None


def click(path, label):
    with open(path, encoding='utf-8') as f:
        name, item_path = f.read().split('\n')[-2].split(' ')
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    menu = bus.call_sync(name, item_path, 'org.freedesktop.DBus.Properties', 'Get',
                         GLib.Variant('(ss)', ('org.kde.StatusNotifierItem', 'Menu')),
                         GLib.VariantType('(v)'), Gio.DBusCallFlags.NONE, 5000, None).unpack()[0]
    layout = bus.call_sync(name, menu, 'com.canonical.dbusmenu', 'GetLayout',
                           GLib.Variant('(iias)', (0, -1, [])), None, Gio.DBusCallFlags.NONE, 5000, None).unpack()[1]
    item_id = find(layout, label)
    if item_id is None:
        sys.exit(f'no menu entry {label!r}')
    bus.call_sync(name, menu, 'com.canonical.dbusmenu', 'Event',
                  GLib.Variant('(isvu)', (item_id, 'clicked', GLib.Variant('i', 0), 0)),
                  None, Gio.DBusCallFlags.NONE, 5000, None)


if __name__ == '__main__':
    if sys.argv[1] == 'watch':
        watch(sys.argv[2])
    else:
        click(sys.argv[2], sys.argv[3])
