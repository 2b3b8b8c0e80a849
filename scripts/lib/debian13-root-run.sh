#!/usr/bin/env bash
# debian13-root-run.sh ROOT PROGRAM [ARGUMENTS...]: runs PROGRAM of the Debian 13 root ROOT (made
# by debian13-root.sh) as the same process, with this machine's /tmp and repository at the same
# paths (and the working folder), so that the sessions' sockets, runtime folders and the tests' files are shared with
# the programs outside. The mounts are the process's own and go with it; /dev/shm is a fresh
# tmpfs as in a real session.
set -euo pipefail
root=$1
shift
repository=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
mkdir -p "$root$repository"
exec unshare --mount --propagation private sh -c '
  root=$1 repository=$2 folder=$3
  shift 3
  mount -t proc proc "$root/proc" &&
    mount --rbind /sys "$root/sys" &&
    mount --rbind /dev "$root/dev" &&
    mount -t tmpfs -o mode=1777 shm "$root/dev/shm" &&
    mount --rbind /tmp "$root/tmp" &&
    mount --rbind "$repository" "$root$repository" &&
    exec chroot "$root" /bin/sh -c "cd \"\$0\" 2>/dev/null || cd /; exec \"\$@\"" "$folder" "$@"' \
  sh "$root" "$repository" "$PWD" "$@"
