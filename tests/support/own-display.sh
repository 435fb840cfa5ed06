#!/bin/sh
# Runs a command on an X display of its own: a private Xvfb server that picks a free display
# number itself (-displayfd) and ends with the command. Test processes that share one display
# disturb each other (a window of one process covers another's drop target, takes its keyboard
# focus or closes its pop-up menu). Without Xvfb the command runs as it is.
set -u
command -v Xvfb >/dev/null 2>&1 || exec "$@"

dir=$(mktemp -d)
mkfifo "$dir/display"
Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp 3>"$dir/display" >/dev/null 2>&1 &
server=$!

# The framework gives each window's picture a shared-memory segment, removed when the window goes: a
# test process that crashed leaves its segments behind. Removes this user's private segments that
# nothing has attached and whose creator is gone, once the server has let go of them.
remove_orphaned_segments() {
    [ -r /proc/sysvipc/shm ] || return 0
    awk -v uid="$(id -u)" 'NR > 1 && $1 == 0 && $7 == 0 && $8 == uid { print $2, $5 }' /proc/sysvipc/shm |
        while read -r segment creator; do
            [ -d "/proc/$creator" ] || ipcrm -m "$segment" 2>/dev/null || true
        done
}
trap 'kill $server 2>/dev/null; wait $server 2>/dev/null; rm -rf "$dir"; remove_orphaned_segments' EXIT
trap 'exit 143' TERM INT
read -r number <"$dir/display" || number=
if [ -z "$number" ]; then
    echo "own-display: Xvfb did not start" >&2
    exit 1
fi
DISPLAY=":$number" "$@"
