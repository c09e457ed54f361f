# Sourced by tests/e2e/run and tests/e2e/worker: what makes a namespace the run's own.

# Loopback up, a second address and a default route. GLib's resolver asks getaddrinfo for
# AI_ADDRCONFIG, and glibc counts no IPv4 address but 127.0.0.1, so with loopback alone every
# name would fail; GLib's network monitor reports a network only while a default route exists.
private_network() {
  ip link set lo up &&
    ip address add 127.0.0.2/8 dev lo &&
    ip route add default dev lo
}

# A /tmp of the namespace's own: X servers keep their sockets and lock files there, so no other
# run's tools can reach this run's displays (the abstract sockets belong to the network
# namespace) and no two runs race for a display number. The keymaps X servers compile go to
# /var/lib/xkb under a name of the keymap's: that too is the namespace's own, or X servers
# starting at once in two of them would write the same file.
private_x_files() {
  mount -t tmpfs -o mode=1777 orvane-e2e-tmp /tmp &&
    if [ -d /var/lib/xkb ]; then mount -t tmpfs -o mode=755 orvane-e2e-xkb /var/lib/xkb; fi
}
