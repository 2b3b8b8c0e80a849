#!/usr/bin/env bash
# Makes a Debian 13 (trixie) root with its desktops for the Wayland tests: KWin 6 with Plasma's
# desktop portal, GNOME Shell 48 with GNOME's, sway 1.10, and the applications the tests type
# into. It comes from Debian's archive alone (debootstrap, then apt inside) and is kept between
# runs on one machine; a changed package list adds what is missing. Prints the root's path.
#   scripts/lib/debian13-root.sh
# MIRVANE_DEBIAN13_CACHE names the folder it lives in (default /var/cache/mirvane/debian13).
# Runs as root (debootstrap, chroot). Programs run inside with debian13-root-run.sh.
set -euo pipefail

cache=${MIRVANE_DEBIAN13_CACHE:-/var/cache/mirvane/debian13}
mirror=${MIRVANE_DEBIAN_MIRROR:-http://deb.debian.org/debian}
root=$cache/root

packages=(
  dbus dbus-daemon at-spi2-core
  # KDE Plasma 6: its compositor, desktop portal and Qt platform theme (KWin 6.3 does not start
  # without it), and the menu KF6 leaves to the desktop.
  kwin-wayland xdg-desktop-portal xdg-desktop-portal-kde plasma-integration plasma-workspace
  # GNOME 48: the shell, its portal, and the settings daemon that runs custom shortcuts.
  gnome-shell mutter xdg-desktop-portal-gnome gnome-settings-daemon
  sway xwayland
  # The applications the tests type into: GTK 4 and KDE editors, a terminal, a browser.
  gnome-text-editor kwrite foot firefox-esr
  fonts-dejavu-core
)

wanted=$(printf '%s\n' "${packages[@]}" | sort)
if [ -f "$root/.mirvane-packages" ] && [ "$(cat "$root/.mirvane-packages")" = "$wanted" ]; then
  echo "$root"
  exit 0
fi

# dpkg and apt inside the root: the kernel's file systems, and nothing left mounted after.
in_root() {
  unshare --mount --propagation private sh -c '
    root=$1; shift
    mount -t proc proc "$root/proc" && mount --rbind /sys "$root/sys" && mount --rbind /dev "$root/dev" &&
      exec chroot "$root" "$@"' sh "$1" "${@:2}"
}

mkdir -p "$cache"
if [ ! -x "$root/usr/bin/apt-get" ]; then
  # Another apt may be at work on this machine (the tests' own packages): wait for it.
  command -v debootstrap >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    -o DPkg::Lock::Timeout=600 debootstrap
  rm -rf "$cache/root.partial"
  debootstrap --variant=minbase trixie "$cache/root.partial" "$mirror" >"$cache/debootstrap.log" 2>&1 || {
    tail -n 30 "$cache/debootstrap.log" >&2
    exit 1
  }
  mv "$cache/root.partial" "$root"
fi

# The same saving as CI's own apt: a test root needs no manuals, documentation or translations.
cat >"$root/etc/dpkg/dpkg.cfg.d/mirvane" <<'DPKG'
force-unsafe-io
path-exclude=/usr/share/man/*
path-exclude=/usr/share/doc/*
path-exclude=/usr/share/locale/*
DPKG
echo 'Acquire::Languages "none";' >"$root/etc/apt/apt.conf.d/99mirvane"
in_root "$root" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
in_root "$root" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${packages[@]}" \
  >"$cache/packages.log" 2>&1 || {
  tail -n 30 "$cache/packages.log" >&2
  exit 1
}
in_root "$root" apt-get clean
echo "$wanted" >"$root/.mirvane-packages"
echo "$root"
