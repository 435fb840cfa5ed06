#!/bin/sh
# Sets up the machine, builds everything and runs every test (under Xvfb, so window tests run).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"

"$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON
cmake --build "$build"

# The tests run in a private D-Bus session with a throw-away keyring (never the user's own), so the
# Secret Service tests meet a real keyring; BRINDLESTAVE_EXPECT_SECRET_SERVICE makes them fail
# rather than skip when it does not answer.
keyring_home=$(mktemp -d)
trap 'rm -rf "$keyring_home"' EXIT
mkdir -m 700 "$keyring_home/run"
export KEYRING_HOME="$keyring_home" BRINDLESTAVE_EXPECT_SECRET_SERVICE=1

cd "$build"
xvfb-run -a -s "-screen 0 1920x1200x24" dbus-run-session -- sh -c '
    printf pw | HOME="$KEYRING_HOME" XDG_DATA_HOME="$KEYRING_HOME/data" XDG_CONFIG_HOME="$KEYRING_HOME/config" \
        XDG_RUNTIME_DIR="$KEYRING_HOME/run" gnome-keyring-daemon --unlock --components=secrets >/dev/null
    exec ctest --output-on-failure -j "$(nproc)"'
