#!/usr/bin/env bash
# Makes the Debian package from a built folder and checks it: lintian finds no error, the
# package holds what it must and depends on the libraries dpkg-shlibdeps found, and, installed
# by dpkg into a root of its own, its metainfo and desktop entry validate, its program answers,
# and a purge takes every file away again.
#   scripts/lib/check-package.sh <build folder>
# Prints the package's path last.
set -euo pipefail

build_dir=$(realpath "$1")
out="$build_dir/package"
rm -rf "$out"
cpack --config "$build_dir/CPackConfig.cmake" -G DEB -B "$out" >"$build_dir/cpack.log" 2>&1 || {
  cat "$build_dir/cpack.log" >&2
  exit 1
}
debs=("$out"/mirvane_*.deb)
deb=${debs[0]}
[ -f "$deb" ] || { echo "check-package: cpack made no package in $out" >&2; exit 1; }
rm -rf "$out/_CPack_Packages"

failed=0
fail() {
  echo "check-package: $*" >&2
  failed=1
}

# Errors fail; warnings and notes are shown for a person to read.
if ! lintian --fail-on error --tag-display-limit 0 "$deb"; then
  fail "lintian reports errors"
fi

contents=$(dpkg-deb --contents "$deb" | awk '{print $NF}')
for path in ./usr/bin/mirvane \
  ./usr/share/applications/app.mirvane.mirvane.desktop \
  ./usr/share/metainfo/app.mirvane.mirvane.metainfo.xml \
  ./usr/share/icons/hicolor/256x256/apps/mirvane.png \
  ./usr/share/icons/hicolor/symbolic/apps/mirvane-symbolic.svg \
  ./usr/share/man/man1/mirvane.1.gz \
  ./usr/share/doc/mirvane/copyright \
  ./usr/share/mirvane/Models/openai_whisper-base/model.bin \
  ./usr/share/mirvane/Models/openai_whisper-base/.files; do
  grep -qxF "$path" <<<"$contents" || fail "the package has no $path"
done
if grep -q '/\.checked$' <<<"$contents"; then
  fail "the package holds this machine's model verdicts"
fi
depends=$(dpkg-deb --field "$deb" Depends)
for library in libqt6widgets6 libc6 libpulse0 pocketsphinx-en-us; do
  grep -q "\b$library\b" <<<"$depends" || fail "Depends lacks $library: $depends"
done

# Installed and purged by dpkg into a root of its own (its dependencies are this machine's).
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
: >"$root/var/lib/dpkg/status"
dpkg --root="$root" --force-depends --force-not-root --log=/dev/null --install "$deb" >"$root.log" 2>&1 ||
  fail "dpkg could not install the package: $(cat "$root.log")"
rm -f "$root.log"
appstreamcli validate --no-net --strict "$root/usr/share/metainfo/app.mirvane.mirvane.metainfo.xml" >/dev/null ||
  fail "the installed metainfo does not validate"
desktop-file-validate "$root/usr/share/applications/app.mirvane.mirvane.desktop" || fail "the desktop entry does not validate"
grep -qx 'Exec="/usr/bin/mirvane" %u' "$root/usr/share/applications/app.mirvane.mirvane.desktop" ||
  fail "the desktop entry does not start /usr/bin/mirvane"
version=$("$root/usr/bin/mirvane" --version) || fail "the packaged program does not start"
grep -qF "$(dpkg-deb --field "$deb" Version | cut -d- -f1)" <<<"$version" ||
  fail "the packaged program says version \"$version\""
dpkg --root="$root" --force-not-root --log=/dev/null --purge mirvane >/dev/null || fail "dpkg could not purge the package"
left=$(find "$root" -path "$root/var" -prune -o -type f -print)
[ -z "$left" ] || fail "purging left files behind: $left"

[ "$failed" -eq 0 ] || exit 1
echo "$deb"
