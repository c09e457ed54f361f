#!/usr/bin/python3
"""A stand-in for the desktop settings portal on a private session bus.

Owns org.freedesktop.portal.Desktop and serves org.freedesktop.portal.Settings (version 2) at
/org/freedesktop/portal/desktop with one setting, org.freedesktop.appearance color-scheme
(uint32: 0 no preference, 1 prefer dark, 2 prefer light). Prints "ready" once the name is owned.
Each line "color-scheme N" on standard input changes the setting and emits SettingChanged. Every
method call is appended to the log file as a JSON line, so tests can see what the client asked.
"""

import argparse
import json
import sys

from gi.repository import Gio, GLib

BUS_NAME = "org.freedesktop.portal.Desktop"
OBJECT_PATH = "/org/freedesktop/portal/desktop"
INTERFACE = "org.freedesktop.portal.Settings"
NOT_FOUND = "org.freedesktop.portal.Error.NotFound"

INTROSPECTION = f"""
<node>
  <interface name="{INTERFACE}">
    <method name="ReadAll">
      <arg type="as" name="namespaces" direction="in"/>
      <arg type="a{{sa{{sv}}}}" name="value" direction="out"/>
    </method>
    <method name="Read">
      <arg type="s" name="namespace" direction="in"/>
      <arg type="s" name="key" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>
    <method name="ReadOne">
      <arg type="s" name="namespace" direction="in"/>
      <arg type="s" name="key" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>
    <signal name="SettingChanged">
      <arg type="s" name="namespace"/>
      <arg type="s" name="key"/>
      <arg type="v" name="value"/>
    </signal>
    <property name="version" type="u" access="read"/>
  </interface>
</node>
"""


class Portal:
    def __init__(self, connection, color_scheme, log):
        self.connection = connection
        self.settings = {"org.freedesktop.appearance": {"color-scheme": color_scheme}}
        self.log = log

    def _note(self, **entry):
        self.log.write(json.dumps(entry) + "\n")
        self.log.flush()

    def _value(self, namespace, key):
        return self.settings.get(namespace, {}).get(key)

    def on_call(self, _connection, sender, _path, _interface, method, parameters, invocation):
        args = parameters.unpack()
        self._note(call=method, args=list(args), sender=sender)
        if method == "ReadAll":
            wanted = args[0]
            result = {}
            for namespace, values in self.settings.items():
                if not wanted or any(_matches(pattern, namespace) for pattern in wanted):
                    result[namespace] = {k: GLib.Variant("u", v) for k, v in values.items()}
            invocation.return_value(GLib.Variant("(a{sa{sv}})", (result,)))
            return
        value = self._value(*args)
        if value is None:
            invocation.return_dbus_error(NOT_FOUND, "Requested setting not found")
            return
        inner = GLib.Variant("u", value)
        if method == "Read":
            # The older method wraps the value in one more variant, as the real portal does.
            invocation.return_value(GLib.Variant("(v)", (GLib.Variant("v", inner),)))
        else:
            invocation.return_value(GLib.Variant("(v)", (inner,)))

    def on_get_property(self, _connection, _sender, _path, _interface, name):
        return GLib.Variant("u", 2) if name == "version" else None

    def set_color_scheme(self, value):
        self.settings["org.freedesktop.appearance"]["color-scheme"] = value
        self.connection.emit_signal(
            None, OBJECT_PATH, INTERFACE, "SettingChanged",
            GLib.Variant("(ssv)", ("org.freedesktop.appearance", "color-scheme",
                                   GLib.Variant("u", value))))
        self.connection.flush_sync(None)
        self._note(emitted="color-scheme", value=value)


def _matches(pattern, namespace):
    if pattern.endswith("*"):
        return namespace.startswith(pattern[:-1])
    return namespace == pattern


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--address", required=True)
    parser.add_argument("--color-scheme", type=int, required=True)
    parser.add_argument("--log", required=True)
    options = parser.parse_args()

    flags = (Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
             | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)
    connection = Gio.DBusConnection.new_for_address_sync(options.address, flags, None, None)
    loop = GLib.MainLoop()
    with open(options.log, "a", encoding="utf-8") as log:
        portal = Portal(connection, options.color_scheme, log)
        interface = Gio.DBusNodeInfo.new_for_xml(INTROSPECTION).interfaces[0]
        connection.register_object(OBJECT_PATH, interface, portal.on_call,
                                   portal.on_get_property, None)
        reply = connection.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                     "org.freedesktop.DBus", "RequestName",
                                     GLib.Variant("(su)", (BUS_NAME, 4)),  # DO_NOT_QUEUE
                                     GLib.VariantType("(u)"), Gio.DBusCallFlags.NONE, -1, None)
        if reply.unpack()[0] != 1:  # PRIMARY_OWNER
            sys.exit(f"fake portal: could not own {BUS_NAME}")

        def on_command(_channel, condition):
            line = sys.stdin.readline()
            if not line:
                loop.quit()
                return False
            words = line.split()
            if len(words) == 2 and words[0] == "color-scheme":
                portal.set_color_scheme(int(words[1]))
            return True

        GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()),
                          GLib.PRIORITY_DEFAULT, GLib.IOCondition.IN | GLib.IOCondition.HUP,
                          on_command)
        print("ready", flush=True)
        loop.run()


if __name__ == "__main__":
    main()
