#!/bin/sh
# Sets up the machine, builds everything and runs every test (each test process on an X display
# of its own, so window tests run);
# then builds the song model, audio engine and export again under ThreadSanitizer and runs their
# tests (BRINDLESTAVE_SKIP_TSAN=1 leaves that second run out).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"
tsanBuild="$root/build-tsan"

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

# CTest runs a process per test suite (tests/CMakeLists.txt): a failed suite's output names the
# failed cases, and they are listed again at the end.
failed_cases() {
    grep -ho '^\[  FAILED  \] [^ ]*\.[^ ]*' "$1/Testing/Temporary/LastTest.log" 2>/dev/null | sort -u || true
}

cd "$build"
status=0
dbus-run-session -- sh -c '
    printf pw | HOME="$KEYRING_HOME" XDG_DATA_HOME="$KEYRING_HOME/data" XDG_CONFIG_HOME="$KEYRING_HOME/config" \
        XDG_RUNTIME_DIR="$KEYRING_HOME/run" gnome-keyring-daemon --unlock --components=secrets >/dev/null
    exec ctest --output-on-failure -j "$(nproc)"' || status=$?
if [ $status -ne 0 ]; then
    echo "Failed test cases:"
    failed_cases "$build"
    exit $status
fi

[ "${BRINDLESTAVE_SKIP_TSAN:-0}" = 1 ] && exit 0

# The engine under ThreadSanitizer: it hands songs, strips and MIDI between threads without locks.
# The test plug-ins of the first build are used as they are. The kill test is left out: it checks
# files after SIGKILL, not threads, and the sanitizer slows its savers too much to kill them often.
fixtures="$build/tests/fixtures/plugins"
cmake -S "$root" -B "$tsanBuild" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON \
    -DBRINDLESTAVE_PARTS=engine -DBRINDLESTAVE_SANITIZE=thread \
    -DBRINDLESTAVE_PREBUILT_FIXTURE_SYNTH="$fixtures/FixtureSineSynth_artefacts/Release/VST3/FixtureSineSynth.vst3" \
    -DBRINDLESTAVE_PREBUILT_FIXTURE_GAIN="$fixtures/FixtureGain_artefacts/Release/VST3/FixtureGain.vst3"
cmake --build "$tsanBuild"
cd "$tsanBuild"
TSAN_OPTIONS="suppressions=$root/tests/sanitizers/tsan.supp" \
    ctest --output-on-failure -j "$(nproc)" -E '^AtomicSaveKill($|\.)' || status=$?
if [ $status -ne 0 ]; then
    echo "Failed test cases (ThreadSanitizer):"
    failed_cases "$tsanBuild"
    exit $status
fi
