#!/usr/bin/python3
"""A stand-in notification server on a private session bus.

Owns org.freedesktop.Notifications and serves that interface (Notify, CloseNotification,
GetCapabilities, GetServerInformation) at /org/freedesktop/Notifications. Prints "ready" once
the name is owned. Every method call is appended to the log file as a JSON line (Notify's with
the id it was given), so tests can see what the client asked. Each line "invoke ID KEY" on
standard input emits ActionInvoked(ID, KEY), as a server does when the user clicks the
notification (KEY "default") or one of its buttons.
"""

import argparse
import json
import sys

from gi.repository import Gio, GLib

BUS_NAME = "org.freedesktop.Notifications"
OBJECT_PATH = "/org/freedesktop/Notifications"
INTERFACE = "org.freedesktop.Notifications"

INTROSPECTION = f"""
<node>
  <interface name="{INTERFACE}">
    <method name="Notify">
      <arg type="s" name="app_name" direction="in"/>
      <arg type="u" name="replaces_id" direction="in"/>
      <arg type="s" name="app_icon" direction="in"/>
      <arg type="s" name="summary" direction="in"/>
      <arg type="s" name="body" direction="in"/>
      <arg type="as" name="actions" direction="in"/>
      <arg type="a{{sv}}" name="hints" direction="in"/>
      <arg type="i" name="expire_timeout" direction="in"/>
      <arg type="u" name="id" direction="out"/>
    </method>
    <method name="CloseNotification">
      <arg type="u" name="id" direction="in"/>
    </method>
    <method name="GetCapabilities">
      <arg type="as" name="capabilities" direction="out"/>
    </method>
    <method name="GetServerInformation">
      <arg type="s" name="name" direction="out"/>
      <arg type="s" name="vendor" direction="out"/>
      <arg type="s" name="version" direction="out"/>
      <arg type="s" name="spec_version" direction="out"/>
    </method>
    <signal name="ActionInvoked">
      <arg type="u" name="id"/>
      <arg type="s" name="action_key"/>
    </signal>
    <signal name="NotificationClosed">
      <arg type="u" name="id"/>
      <arg type="u" name="reason"/>
    </signal>
  </interface>
</node>
"""


class Server:
    def __init__(self, connection, log):
        self.connection = connection
        self.log = log
        self.next_id = 1

    def _note(self, **entry):
        self.log.write(json.dumps(entry) + "\n")
        self.log.flush()

    def on_call(self, _connection, sender, _path, _interface, method, parameters, invocation):
        args = parameters.unpack()
        if method == "Notify":
            app_name, _replaces, icon, summary, body, actions, hints, _expire = args
            given = self.next_id
            self.next_id += 1
            self._note(call=method, id=given, app_name=app_name, icon=icon, summary=summary,
                       body=body, actions=list(actions), hints=sorted(hints), sender=sender)
            invocation.return_value(GLib.Variant("(u)", (given,)))
        elif method == "GetCapabilities":
            self._note(call=method, sender=sender)
            invocation.return_value(GLib.Variant("(as)", (["actions", "body"],)))
        elif method == "GetServerInformation":
            self._note(call=method, sender=sender)
            invocation.return_value(GLib.Variant("(ssss)", ("stand-in", "e2e", "1", "1.2")))
        else:
            self._note(call=method, args=list(args), sender=sender)
            invocation.return_value(None)

    def invoke(self, given, key):
        self.connection.emit_signal(None, OBJECT_PATH, INTERFACE, "ActionInvoked",
                                    GLib.Variant("(us)", (given, key)))
        self.connection.flush_sync(None)
        self._note(emitted="ActionInvoked", id=given, key=key)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--address", required=True)
    parser.add_argument("--log", required=True)
    options = parser.parse_args()

    flags = (Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
             | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)
    connection = Gio.DBusConnection.new_for_address_sync(options.address, flags, None, None)
    loop = GLib.MainLoop()
    with open(options.log, "a", encoding="utf-8") as log:
        server = Server(connection, log)
        interface = Gio.DBusNodeInfo.new_for_xml(INTROSPECTION).interfaces[0]
        connection.register_object(OBJECT_PATH, interface, server.on_call, None, None)
        reply = connection.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                     "org.freedesktop.DBus", "RequestName",
                                     GLib.Variant("(su)", (BUS_NAME, 4)),  # DO_NOT_QUEUE
                                     GLib.VariantType("(u)"), Gio.DBusCallFlags.NONE, -1, None)
        if reply.unpack()[0] != 1:  # PRIMARY_OWNER
            sys.exit(f"stand-in notification server: could not own {BUS_NAME}")

        def on_command(_channel, _condition):
            line = sys.stdin.readline()
            if not line:
                loop.quit()
                return False
            words = line.split()
            if len(words) == 3 and words[0] == "invoke":
                server.invoke(int(words[1]), words[2])
            return True

        GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()),
                          GLib.PRIORITY_DEFAULT, GLib.IOCondition.IN | GLib.IOCondition.HUP,
                          on_command)
        print("ready", flush=True)
        loop.run()


if __name__ == "__main__":
    main()
