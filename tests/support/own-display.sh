#!/bin/sh
# Usage: own-display.sh [--desktop-settings=PROGRAM] command [argument ...]
#
# Runs a command on an X display of its own: a private Xvfb server that picks a free display
# number itself (-displayfd) and ends with the command. Test processes that share one display
# disturb each other (a window of one process covers another's drop target, takes its keyboard
# focus or closes its pop-up menu). Without Xvfb the command runs as it is.
#
# PROGRAM (tests/fixtures/desktop-settings) publishes the display's desktop settings before the
# command starts, so that no process of the test starts gsettings to ask for them.
#
# A window manager (openbox) can run on the display, as on a user's desktop: it decides which window
# gets the keyboard focus and where windows stand. BRINDLESTAVE_TEST_WM=openbox starts it.
#
# The command runs in a process group of its own; whatever of it is still running when it ends
# (a forked child that never reached its program, a helper it started) is killed with the group.
set -u
settingsProgram=""
case "${1:-}" in
    --desktop-settings=*) settingsProgram=${1#--desktop-settings=}; shift ;;
esac
command -v Xvfb >/dev/null 2>&1 || exec "$@"

dir=$(mktemp -d)
mkfifo "$dir/display" "$dir/settings"
# No GLX: nothing here draws with OpenGL, and setting up its software renderer is half of the
# server's start-up time, which every test process pays.
Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp -extension GLX 3>"$dir/display" >/dev/null 2>&1 &
server=$!
settings=""
group=""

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
end_group() {
    [ -n "$group" ] && kill -s KILL -- "-$group" 2>/dev/null
    group=""
}
cleanup() {
    end_group
    [ -n "$settings" ] && kill "$settings" 2>/dev/null
    kill $server 2>/dev/null
    wait 2>/dev/null
    rm -rf "$dir"
    remove_orphaned_segments
}
trap cleanup EXIT
trap 'exit 143' TERM INT
read -r number <"$dir/display" || number=
if [ -z "$number" ]; then
    echo "own-display: Xvfb did not start" >&2
    exit 1
fi
export DISPLAY=":$number"

if [ -n "$settingsProgram" ]; then
    "$settingsProgram" >"$dir/settings" &
    settings=$!
    read -r answer <"$dir/settings" || answer=
    if [ "$answer" != ready ]; then
        echo "own-display: the desktop settings did not start" >&2
        exit 1
    fi
fi

# The command starts once openbox has taken the display (its start-up command reports that); if it
# ends before, the wait ends too. It ends with the server.
if [ "${BRINDLESTAVE_TEST_WM:-none}" = openbox ] && command -v openbox >/dev/null 2>&1; then
    mkfifo "$dir/wm"
    printf '#!/bin/sh\necho ready >"%s/wm"\n' "$dir" >"$dir/wm-started"
    chmod +x "$dir/wm-started"
    (
        openbox --sm-disable --startup "$dir/wm-started" >/dev/null 2>&1
        echo gone 1<>"$dir/wm"
    ) &
    read -r answer <"$dir/wm" || answer=
    if [ "$answer" != ready ]; then
        echo "own-display: the window manager did not start" >&2
        exit 1
    fi
fi

# setsid makes the command the leader of a new process group (and session), whose number is its
# process number; the shell waits for it and then ends what it left in the group.
setsid "$@" &
group=$!
status=0
wait $group || status=$?
end_group
exit $status
