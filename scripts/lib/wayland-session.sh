# Starts a private headless Wayland session for the tests: a D-Bus session bus, the AT-SPI bus and
# one compositor (kwin: KDE Plasma's KWin, whose desktop portal is started by the bus on demand;
# mutter: GNOME's compositor without the shell, with XWayland; gnome-shell: the same with GNOME's
# shell). Source this file and call `start_wayland_session kwin|mutter|gnome-shell`, or run it as
# `wayland-session.sh kwin|mutter|gnome-shell COMMAND...` to
# run one command inside and end the session with it. Everything started is stopped by PID, the
# processes the bus or the compositor launched included, and the session's folder is removed.
#
# Exports: WAYLAND_DISPLAY, DBUS_SESSION_BUS_ADDRESS, XDG_RUNTIME_DIR, HOME, XDG_CONFIG_HOME,
# XDG_DATA_HOME, XDG_CACHE_HOME, XDG_CURRENT_DESKTOP, XDG_SESSION_TYPE, DISPLAY (XWayland), XAUTHORITY (mutter's),
# MIRVANE_TEST_WAYLAND_SESSION
# (the session's folder).

# shellcheck source=session-helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/session-helpers.sh"

wayland_pids=()
wayland_root=""

# Every process below the given ones.
wayland_descendants() {
  local parent child
  for parent in "$@"; do
    for child in $(ps -o pid= --ppid "$parent" 2>/dev/null); do
      echo "$child"
      wayland_descendants "$child"
    done
  done
}

stop_wayland_session() {
  local all=() pid environ
  for pid in "${wayland_pids[@]}"; do
    all+=("$pid" $(wayland_descendants "$pid"))
  done
  # KWin double-forks what it launches, and a bus-activated service outlives its parent: the
  # session's runtime folder in their environment tells them.
  if [ -n "$wayland_root" ]; then
    for environ in /proc/[0-9]*/environ; do
      pid=${environ#/proc/}
      pid=${pid%/environ}
      [ "$pid" = $$ ] && continue
      { tr "\0" "\n" <"$environ"; } 2>/dev/null | grep -qx "XDG_RUNTIME_DIR=$wayland_root/run" && all+=("$pid")
    done
  fi
  for pid in "${all[@]}"; do kill "$pid" 2>/dev/null || true; done
  local i alive
  for ((i = 0; i < 50; i++)); do
    alive=0
    for pid in "${all[@]}"; do kill -0 "$pid" 2>/dev/null && alive=1; done
    [ $alive = 0 ] && break
    sleep 0.1
  done
  for pid in "${all[@]}"; do kill -9 "$pid" 2>/dev/null || true; done
  for pid in "${wayland_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  wayland_pids=()
  [ -n "$wayland_root" ] && rm -rf "$wayland_root"
  wayland_root=""
}

start_wayland_session() {
  local compositor=$1
  session_begin wayland wayland_root 700 stop_wayland_session
  local R=$wayland_root
  session_homes "$R"
  session_applications "$R"
  mkdir -p "$R/bin"
  export XDG_SESSION_TYPE=wayland
  unset DISPLAY WAYLAND_DISPLAY XAUTHORITY XDG_MENU_PREFIX

  session_start_bus wayland wayland_pids "$R" || return 1
  session_start_accessibility_bus wayland wayland_pids "$R" || return 1

  case $compositor in
  kwin)
    export WAYLAND_DISPLAY=wayland-mirvane
    # What startplasma gives the session, the bus's activation environment included, before
    # anything starts: the desktop portal picks its backends by it when the bus first starts it.
    # Plasma's menu, where it is installed, is the one its applications are found in.
    local desktop=${MIRVANE_TEST_DESKTOP_ROOT:-}
    export XDG_CURRENT_DESKTOP=KDE KDE_FULL_SESSION=true
    KDE_SESSION_VERSION=$(sed -n 's/^Version: \([0-9]*:\)\?\([0-9]*\).*/\2/p' <(dpkg-query --admindir="$desktop/var/lib/dpkg" -s kwin-wayland))
    export KDE_SESSION_VERSION
    [ ! -f "$desktop/etc/xdg/menus/plasma-applications.menu" ] || export XDG_MENU_PREFIX=plasma-
    dbus-update-activation-environment WAYLAND_DISPLAY XDG_CURRENT_DESKTOP XDG_SESSION_TYPE XDG_RUNTIME_DIR \
      XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME HOME KDE_FULL_SESSION KDE_SESSION_VERSION ${XDG_MENU_PREFIX:+XDG_MENU_PREFIX}
    # kwin_wayland carries the file capability cap_sys_resource, and exec fails where the bounding
    # set lacks it (containers): a copy of the binary has no capabilities.
    cp "${MIRVANE_TEST_DESKTOP_ROOT:-}/usr/bin/kwin_wayland" "$R/bin/kwin_wayland"
    # The command KWin runs once it is up tells that it is.
    (session_run "$R/bin/kwin_wayland" --virtual --width 1280 --height 800 --socket "$WAYLAND_DISPLAY" --no-lockscreen \
      --xwayland "sh -c 'env >$R/kwin.env.part; mv $R/kwin.env.part $R/kwin.env; exec sleep infinity'" \
      >"$R/compositor.log" 2>&1) &
    wayland_pids+=($!)
    session_wait_for wayland "KWin" 600 test -s "$R/kwin.env" || return 1
    export DISPLAY=$(sed -n 's/^DISPLAY=//p' "$R/kwin.env")
    ;;
  mutter | gnome-shell)
    export XDG_CURRENT_DESKTOP=GNOME
    export WAYLAND_DISPLAY=wayland-mirvane
    dbus-update-activation-environment WAYLAND_DISPLAY XDG_CURRENT_DESKTOP XDG_SESSION_TYPE XDG_RUNTIME_DIR \
      XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME HOME
    # mutter's XWayland wants the X11 socket folder as X servers make it: world-writable and sticky.
    mkdir -p -m 1777 /tmp/.X11-unix
    local shell=(mutter)
    if [ "$compositor" = gnome-shell ]; then
      # GNOME Shell asks logind on the system bus for its session, and a bus without logind tells
      # it that there is none.
      (session_run dbus-daemon --session --address="unix:path=$R/system-bus" --nofork --nopidfile 2>"$R/system-bus.log") &
      wayland_pids+=($!)
      session_wait_for wayland "the system bus" 600 test -S "$R/system-bus" || return 1
      shell=(env DBUS_SYSTEM_BUS_ADDRESS="unix:path=$R/system-bus" gnome-shell)
    fi
    (session_run "${shell[@]}" --headless --wayland --virtual-monitor 1280x800 --wayland-display "$WAYLAND_DISPLAY" \
      >"$R/compositor.log" 2>&1) &
    wayland_pids+=($!)
    session_wait_for wayland "$compositor" 600 test -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" || return 1
    session_wait_for wayland "mutter's XWayland" 600 grep -q "Using public X11 display" "$R/compositor.log" || return 1
    export DISPLAY XAUTHORITY
    DISPLAY=$(sed -n 's/.*Using public X11 display \(:[0-9]*\).*/\1/p' "$R/compositor.log" | head -n1)
    XAUTHORITY=$(ls "$XDG_RUNTIME_DIR"/.mutter-Xwaylandauth.* | head -n1)
    session_wait_for wayland "mutter's X display" 600 xdpyinfo || return 1
    session_wait_for wayland "mutter's remote desktop" 600 dbus-send --session --dest=org.gnome.Mutter.RemoteDesktop \
      --print-reply /org/gnome/Mutter/RemoteDesktop org.freedesktop.DBus.Peer.Ping || return 1
    if [ "$compositor" = gnome-shell ]; then
      # GNOME Shell starts in the overview, and windows opened meanwhile get no focus: the user
      # leaves it before working.
      local overview=(gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell --method
        org.freedesktop.DBus.Properties)
      session_wait_for wayland "GNOME Shell's overview" 600 sh -c '"$@" | grep -q true' sh "${overview[@]}.Get" \
        org.gnome.Shell OverviewActive || return 1
      "${overview[@]}.Set" org.gnome.Shell OverviewActive "<false>" >/dev/null || return 1
      session_wait_for wayland "GNOME Shell without its overview" 600 sh -c '"$@" | grep -q false' sh \
        "${overview[@]}.Get" org.gnome.Shell OverviewActive || return 1
    fi
    ;;
  *)
    echo "wayland session: unknown compositor '$compositor' (kwin, mutter or gnome-shell)" >&2
    return 1
    ;;
  esac
  # Services the bus starts from now on reach XWayland too.
  dbus-update-activation-environment ${DISPLAY:+DISPLAY} ${XAUTHORITY:+XAUTHORITY}
  export MIRVANE_TEST_WAYLAND_SESSION=$R
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  [ $# -ge 2 ] || {
    echo "usage: $0 kwin|mutter|gnome-shell COMMAND..." >&2
    exit 2
  }
  start_wayland_session "$1" || exit 1
  shift
  "$@"
  status=$?
  stop_wayland_session
  exit $status
fi
