# Starts a private headless sway session for the Wayland desktop tests: its own D-Bus session
# bus and AT-SPI bus, sway with XWayland on a virtual output, and a relay for the commands that
# sway's key bindings run. Source this file (after desktop-session.sh when the tests need its
# sound server), call start_sway_session PROGRAM, and the trap it installs stops everything by PID.
#
# sway 1.7 refuses to run as root, so here it runs as nobody; its bindings' commands then run as
# nobody too and cannot reach the test user's instance socket. They write "SLOT KIND" into the
# relay ($MIRVANE_SWAY_RELAY), and the relay, owned by the test user, runs `PROGRAM shortcut SLOT
# KIND` with the words as arguments. On a real desktop sway runs as the user and needs no relay.
#
# Exports: WAYLAND_DISPLAY, SWAYSOCK, DISPLAY (XWayland), XDG_SESSION_TYPE, XDG_CURRENT_DESKTOP,
# XDG_RUNTIME_DIR, DBUS_SESSION_BUS_ADDRESS, MIRVANE_SWAY_RELAY.

# shellcheck source=session-helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/session-helpers.sh"

sway_pids=()
sway_root=""

stop_sway_session() {
  session_stop sway_pids sway_root
}

start_sway_session() {
  local program=$1
  local nobody=65534
  # nobody passes through to its own folders and to the relay.
  session_begin sway sway_root 711 stop_sway_session
  local R=$sway_root
  session_applications "$R"
  mkdir -p "$R/sway"
  chmod 700 "$R/sway"
  chown "$nobody:$nobody" "$R/sway"
  export XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=sway
  unset WAYLAND_DISPLAY SWAYSOCK DISPLAY

  session_start_bus sway sway_pids "$R"
  session_start_accessibility_bus sway sway_pids "$R"

  export MIRVANE_SWAY_RELAY=$R/relay
  mkfifo -m 622 "$MIRVANE_SWAY_RELAY"
  (
    exec 3<>"$MIRVANE_SWAY_RELAY"
    while read -r slot kind <&3; do
      "$program" shortcut "$slot" "$kind" >>"$R/relay.log" 2>&1
    done
  ) &
  sway_pids+=($!)

  printf '%s\n' "output HEADLESS-1 resolution 1280x800 position 0 0" "xwayland enable" "focus_follows_mouse no" \
    "exec env > $R/sway/env.tmp && mv $R/sway/env.tmp $R/sway/env" >"$R/sway.conf"
  chmod 644 "$R/sway.conf"
  (session_run env -u DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR="$R/sway" HOME="$R/sway" WLR_BACKENDS=headless \
    WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    setpriv --reuid=$nobody --regid=$nobody --clear-groups sway -c "$R/sway.conf" >"$R/sway.log" 2>&1) &
  sway_pids+=($!)
  session_wait_for sway "sway" 300 test -s "$R/sway/env" || return 1
  export WAYLAND_DISPLAY
  WAYLAND_DISPLAY=$(sed -n 's/^WAYLAND_DISPLAY=//p' "$R/sway/env")
  ln -s "$R/sway/$WAYLAND_DISPLAY" "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY"
  export SWAYSOCK
  SWAYSOCK=$(sed -n 's/^SWAYSOCK=//p' "$R/sway/env")
  export DISPLAY
  DISPLAY=$(sed -n 's/^DISPLAY=//p' "$R/sway/env")
  # XWayland starts at its first client and admits only its own user: let the test user in.
  session_wait_for sway "XWayland" 300 env DISPLAY="$DISPLAY" setpriv --reuid=$nobody --regid=$nobody --clear-groups \
    xhost +si:localuser:root || return 1
  session_wait_for sway "XWayland for the test user" 300 xdpyinfo
  dbus-update-activation-environment WAYLAND_DISPLAY DISPLAY SWAYSOCK XDG_SESSION_TYPE XDG_CURRENT_DESKTOP XDG_RUNTIME_DIR
}
