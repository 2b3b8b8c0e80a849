# What the private test sessions (desktop-session.sh, sway-session.sh, wayland-session.sh) share:
# their folder and its bookkeeping, waiting for a service to answer, starting the session and
# accessibility buses, and stopping what a session started by PID. Sourced by those files; each keeps its own PID list and folder,
# so that a sway session can run inside a desktop session.
#
# MIRVANE_TEST_DESKTOP_ROOT names another Debian's root (debian13-root.sh makes one): the Wayland
# sessions then run its compositor, session bus, portals and applications, and the programs under
# test, built here, are their clients.

# session_begin SESSION ROOT MODE STOP: makes the session's folder /tmp/mirvane-SESSION.XXXXXX
# (mode MODE) into the variable named ROOT, with a private ROOT/run as XDG_RUNTIME_DIR, and has
# the EXIT trap run the command STOP before what it ran already.
session_begin() {
  local session=$1 mode=$3 stop=$4 previous
  local -n begun_root=$2
  begun_root=$(mktemp -d "/tmp/mirvane-$session.XXXXXX")
  chmod "$mode" "$begun_root"
  mkdir -p "$begun_root/run"
  chmod 700 "$begun_root/run"
  export XDG_RUNTIME_DIR=$begun_root/run
  previous=$(trap -p EXIT | sed "s/^trap -- '\(.*\)' EXIT$/\1/")
  trap "$stop; ${previous:-:}" EXIT
}

# session_homes ROOT: HOME and the XDG configuration, data and cache folders below ROOT, for the
# services of the session (the tests give every program its own).
session_homes() {
  local root=$1
  mkdir -p "$root/home" "$root/config" "$root/data" "$root/cache"
  export HOME=$root/home XDG_CONFIG_HOME=$root/config XDG_DATA_HOME=$root/data XDG_CACHE_HOME=$root/cache
}

# session_run PROGRAM [ARGUMENTS...]: runs the desktop's PROGRAM as this process: from the
# desktop root where there is one, else this system's.
session_run() {
  if [ -n "${MIRVANE_TEST_DESKTOP_ROOT:-}" ]; then
    exec bash "$(dirname "${BASH_SOURCE[0]}")/debian13-root-run.sh" "$MIRVANE_TEST_DESKTOP_ROOT" "$@"
  fi
  exec "$@"
}

# session_applications ROOT: with a desktop root, the applications the tests type into are its
# own, run through commands of the same names in ROOT/bin, first on PATH.
session_applications() {
  local root=$1 application
  [ -n "${MIRVANE_TEST_DESKTOP_ROOT:-}" ] || return 0
  mkdir -p "$root/bin"
  for application in gnome-text-editor kwrite foot firefox-esr; do
    printf '#!/bin/sh\nexec bash %q %q /usr/bin/%s "$@"\n' "$(dirname "${BASH_SOURCE[0]}")/debian13-root-run.sh" \
      "$MIRVANE_TEST_DESKTOP_ROOT" "$application" >"$root/bin/$application"
    chmod +x "$root/bin/$application"
  done
  export PATH=$root/bin:$PATH
}

# session_wait_for SESSION WHAT TRIES COMMAND...: runs COMMAND every 0.1 s until it succeeds, at
# most TRIES times; says which service of which session did not come up otherwise.
session_wait_for() {
  local session=$1 what=$2 tries=$3 i
  shift 3
  for ((i = 0; i < tries; i++)); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.1
  done
  echo "$session session: $what did not come up" >&2
  return 1
}

# session_stop PIDS ROOT: ends the processes in the array named PIDS and waits for them, then
# removes the folder in the variable named ROOT; both are emptied.
session_stop() {
  local -n stopped_pids=$1 stopped_root=$2
  local pid
  for pid in "${stopped_pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${stopped_pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  stopped_pids=()
  [ -n "$stopped_root" ] && rm -rf "$stopped_root"
  stopped_root=""
}

# session_start_bus SESSION PIDS ROOT: a D-Bus session bus at $XDG_RUNTIME_DIR/bus, logging to
# ROOT/dbus.log, its PID appended to the array named PIDS; exports DBUS_SESSION_BUS_ADDRESS.
session_start_bus() {
  local session=$1 root=$3
  local -n session_pids=$2
  (session_run dbus-daemon --session --address="unix:path=$XDG_RUNTIME_DIR/bus" --nofork --nopidfile 2>"$root/dbus.log") &
  session_pids+=($!)
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/bus"
  session_wait_for "$session" "the session bus" 600 dbus-send --session --dest=org.freedesktop.DBus --print-reply / \
    org.freedesktop.DBus.GetId
}

# session_start_accessibility_bus SESSION PIDS ROOT: the AT-SPI bus on the session bus, logging
# to ROOT/atspi.log, its PID appended to the array named PIDS.
session_start_accessibility_bus() {
  local session=$1 root=$3
  local -n session_pids=$2
  (session_run /usr/libexec/at-spi-bus-launcher --launch-immediately 2>"$root/atspi.log") &
  session_pids+=($!)
  session_wait_for "$session" "the accessibility bus" 600 dbus-send --session --dest=org.a11y.Bus --print-reply \
    /org/a11y/bus org.a11y.Bus.GetAddress
}
