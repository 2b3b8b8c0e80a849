# Starts a private desktop session for the tests: Xvfb with openbox, a D-Bus session bus, the AT-SPI bus,
# an unlocked gnome-keyring and PulseAudio with a virtual microphone "virtmic" fed through the
# sink "mic_sink". Source this file, call start_desktop_session, and the trap it installs stops
# everything by PID and removes the session's folder.
#
# Exports: DISPLAY, DBUS_SESSION_BUS_ADDRESS, XDG_RUNTIME_DIR, HOME, PULSE_SERVER,
# MIRVANE_TEST_MIC_SINK (feed the microphone with: pacat --playback --device="$MIRVANE_TEST_MIC_SINK" file.raw),
# MIRVANE_TEST_DESKTOP_SESSION (the session's folder; the session bus lives below it).

# shellcheck source=session-helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/session-helpers.sh"

desktop_pids=()
desktop_root=""

stop_desktop_session() {
  session_stop desktop_pids desktop_root
}

start_desktop_session() {
  session_begin desktop desktop_root 700 stop_desktop_session
  local R=$desktop_root
  session_homes "$R"

  # X server on a free display.
  : >"$R/display"
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$R/display" 2>"$R/xvfb.log" &
  desktop_pids+=($!)
  session_wait_for desktop "Xvfb" 600 test -s "$R/display"
  export DISPLAY=":$(head -n1 "$R/display")"
  session_wait_for desktop "the X display" 600 xdpyinfo

  # Session bus.
  # The X11 session is this system's, whatever desktop root the Wayland sessions use.
  MIRVANE_TEST_DESKTOP_ROOT="" session_start_bus desktop desktop_pids "$R"
  dbus-update-activation-environment DISPLAY XDG_RUNTIME_DIR XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME HOME

  # A window manager, so that windows get focus and _NET_ACTIVE_WINDOW is kept.
  # An empty but well-formed configuration: /dev/null made openbox put an error dialog on screen.
  echo '<openbox_config xmlns="http://openbox.org/3.4/rc"/>' >"$R/openbox.xml"
  openbox --sm-disable --config-file "$R/openbox.xml" >"$R/openbox.log" 2>&1 &
  desktop_pids+=($!)
  session_wait_for desktop "the window manager" 600 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'

  # Accessibility bus.
  MIRVANE_TEST_DESKTOP_ROOT="" session_start_accessibility_bus desktop desktop_pids "$R"

  # Keyring with the Secret Service, unlocked. It forks; its PID comes from its output.
  local keyring_env
  keyring_env=$(printf '%s' "mirvane-test-keyring" | gnome-keyring-daemon --unlock --components=secrets 2>"$R/keyring.log")
  local keyring_pid
  keyring_pid=$(printf '%s\n' "$keyring_env" | sed -n 's/^GNOME_KEYRING_PID=//p')
  [ -n "$keyring_pid" ] && desktop_pids+=("$keyring_pid")
  session_wait_for desktop "the secret service" 600 dbus-send --session --dest=org.freedesktop.secrets --print-reply \
    /org/freedesktop/secrets org.freedesktop.DBus.Peer.Ping

  # Sound server with a virtual microphone.
  cat >"$R/pa.pa" <<PA
load-module module-native-protocol-unix auth-anonymous=1 socket=$XDG_RUNTIME_DIR/pulse/native
load-module module-null-sink sink_name=mic_sink rate=16000 channels=1 format=s16le sink_properties=device.description=MirvaneTestMicSink
load-module module-remap-source master=mic_sink.monitor source_name=virtmic source_properties=device.description=MirvaneVirtualMic
load-module module-null-sink sink_name=speaker sink_properties=device.description=MirvaneTestSpeaker
set-default-source virtmic
set-default-sink speaker
PA
  mkdir -p "$XDG_RUNTIME_DIR/pulse"
  pulseaudio -n -F "$R/pa.pa" --daemonize=no --exit-idle-time=-1 --log-target="file:$R/pa.log" 2>/dev/null &
  desktop_pids+=($!)
  export PULSE_SERVER="unix:$XDG_RUNTIME_DIR/pulse/native"
  session_wait_for desktop "the sound server" 600 pactl info
  export MIRVANE_TEST_MIC_SINK=mic_sink
  # Tests that delete keyring items or files check this before they touch anything.
  export MIRVANE_TEST_DESKTOP_SESSION=$R
}
