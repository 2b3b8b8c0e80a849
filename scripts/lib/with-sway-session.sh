#!/usr/bin/env bash
# with-sway-session.sh PROGRAM COMMAND...: runs COMMAND in a private headless sway session whose
# key bindings reach PROGRAM through the relay (see sway-session.sh); the session ends with it.
set -u
source "$(dirname "$0")/sway-session.sh"
program=$1
shift
start_sway_session "$program" || exit 1
"$@"
