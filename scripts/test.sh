#!/bin/sh
# Sets up the machine, builds everything and runs every test once, each test process on an X
# display of its own, so window tests run: the tests of the windows and dialogs with everything
# built under AddressSanitizer, those of the song model, audio engine and export with them built
# under ThreadSanitizer, and the rest (the view shots among them) in the plain build, first.
# BRINDLESTAVE_SKIP_ASAN=1 and BRINDLESTAVE_SKIP_TSAN=1 leave a sanitizer run out and its tests to
# the plain build. The two sanitizer builds are made beside the first run's tests (see start_build).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"
tsanBuild="$root/build-tsan"
asanBuild="$root/build-asan"

# Each phase prints, as it ends, the wall-clock and processor time it took (the processor time of
# the commands it ran, from the shell's `times`), so a slow run shows where its time went.
phase_file=$(mktemp)
trap 'rm -f "$phase_file"' EXIT
phase_started=$(date +%s)
phase_cpu=0
phase_done() {
    now=$(date +%s)
    times >"$phase_file"
    cpu=$(awk 'NR == 2 { for (i = 1; i <= 2; i++) { split($i, part, "m"); t += part[1] * 60 + part[2] } } END { printf "%d", t }' "$phase_file")
    printf '== %s: %d:%02d wall, %d:%02d processor\n' "$1" $(((now - phase_started) / 60)) $(((now - phase_started) % 60)) \
        $(((cpu - phase_cpu) / 60)) $(((cpu - phase_cpu) % 60))
    phase_started=$now
    phase_cpu=$cpu
}

# The sanitizer builds take the test plug-ins and the compiled pictures and fonts of the first
# build as they are.
fixtures="$build/tests/fixtures/plugins"
prebuiltFixtures="-DBRINDLESTAVE_PREBUILT_FIXTURE_SYNTH=$fixtures/FixtureSineSynth_artefacts/Release/VST3/FixtureSineSynth.vst3
-DBRINDLESTAVE_PREBUILT_FIXTURE_GAIN=$fixtures/FixtureGain_artefacts/Release/VST3/FixtureGain.vst3
-DBRINDLESTAVE_PREBUILT_RESOURCES=$build"

# Configures and builds one sanitizer build: asan (the program with the tests of its windows and
# dialogs, BRINDLESTAVE_PARTS=interface) or tsan (the engine with its tests, BRINDLESTAVE_PARTS=engine).
build_sanitized() {
    case $1 in
        asan)
            # shellcheck disable=SC2086 # one option per line
            cmake -S "$root" -B "$asanBuild" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON \
                -DBRINDLESTAVE_PARTS=interface -DBRINDLESTAVE_SANITIZE=address $prebuiltFixtures
            cmake --build "$asanBuild" --target brindlestave_tests -j "$(nproc)"
            phase_done "build (AddressSanitizer, beside the tests)" ;;
        tsan)
            # shellcheck disable=SC2086 # one option per line
            cmake -S "$root" -B "$tsanBuild" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON \
                -DBRINDLESTAVE_PARTS=engine -DBRINDLESTAVE_SANITIZE=thread $prebuiltFixtures
            cmake --build "$tsanBuild" -j "$(nproc)"
            phase_done "build (ThreadSanitizer, beside the tests)" ;;
    esac
}
if [ "${1:-}" = --sanitized-build ]; then
    build_sanitized "$2"
    exit
fi

"$root/scripts/setup.sh"
# The plain build leaves out the tests a sanitizer run repeats.
leftTo=""
[ "${BRINDLESTAVE_SKIP_ASAN:-0}" = 1 ] || leftTo="asan"
[ "${BRINDLESTAVE_SKIP_TSAN:-0}" = 1 ] || leftTo="${leftTo:+$leftTo;}tsan"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON "-DBRINDLESTAVE_TESTS_LEFT_TO=$leftTo"
cmake --build "$build"
phase_done "build"

# The tests run in a private D-Bus session with a throw-away keyring (never the user's own), so the
# Secret Service tests meet a real keyring; BRINDLESTAVE_EXPECT_SECRET_SERVICE makes them fail
# rather than skip when it does not answer. The sanitizer builds' output waits in the same folder.
keyring_home=$(mktemp -d)
asanJob=""
tsanJob=""
# Ends the sanitizer builds still running (each a process group of its own) and removes the folders.
finish() {
    for job in $asanJob $tsanJob; do
        kill -s KILL -- "-$job" 2>/dev/null || true
    done
    rm -rf "$keyring_home" "$phase_file"
}
trap finish EXIT
mkdir -m 700 "$keyring_home/run"
export KEYRING_HOME="$keyring_home" BRINDLESTAVE_EXPECT_SECRET_SERVICE=1

# Runs CTest with the given arguments in the current build folder, beside a fresh keyring daemon,
# two test processes to a processor: a window test spends most of its time waiting for its windows,
# timers and child processes, and the suites pass at that load (two cores running four). At most
# four more than the processors: under the sanitizer a process can take half a gigabyte.
processors=$(nproc)
test_jobs=$((2 * processors))
[ "$test_jobs" -le $((processors + 4)) ] || test_jobs=$((processors + 4))
export test_jobs
run_ctest() {
    dbus-run-session -- sh -c '
        printf pw | HOME="$KEYRING_HOME" XDG_DATA_HOME="$KEYRING_HOME/data" XDG_CONFIG_HOME="$KEYRING_HOME/config" \
            XDG_RUNTIME_DIR="$KEYRING_HOME/run" gnome-keyring-daemon --unlock --components=secrets >/dev/null
        exec ctest --output-on-failure -j "$test_jobs" "$@"' ctest "$@"
}

# Runs the tests (a process per test suite, tests/CMakeLists.txt); a failed suite's output names
# the failed cases, and they are listed again at the end.
run_tests() {
    title=$1
    shift
    status=0
    run_ctest "$@" || status=$?
    phase_done "tests$title"
    if [ $status -ne 0 ]; then
        echo "Failed test cases$title:"
        grep -ho '^\[  FAILED  \] [^ ]*\.[^ ]*' Testing/Temporary/LastTest.log 2>/dev/null | sort -u || true
        exit $status
    fi
}

# Starts a sanitizer build (asan or tsan) in the background at idle priority (SCHED_IDLE): the tests
# wait on windows, timers and child processes much of the time, and the build takes only the
# processor time they leave. It runs in a process group of its own (setsid), numbered as the
# process $! names.
start_build() {
    setsid chrt --idle 0 "$root/scripts/test.sh" --sanitized-build "$1" >"$keyring_home/$1.log" 2>&1 &
}

# Raises a sanitizer build to normal priority, now that its tests are next, waits for it and prints
# its output. Raising needs root (CI's case); elsewhere the build goes on at idle priority. The
# group's processes are raised until none is left at idle priority (a compiler started meanwhile by
# one not yet raised starts at idle priority too).
finish_build() {
    job=$2
    title=$3
    for _ in 1 2 3 4 5; do
        idle=$(ps -eo pid=,pgid=,cls= | awk -v group="$job" '$2 == group && $3 == "IDL" { print $1 }')
        [ -n "$idle" ] || break
        for process in $idle; do
            chrt --all-tasks --other -p 0 "$process" 2>/dev/null || true
        done
    done
    status=0
    wait "$job" || status=$?
    cat "$keyring_home/$1.log"
    phase_done "build ($title): what was left of it after the tests before it"
    if [ $status -ne 0 ]; then
        echo "The $title build failed."
        exit $status
    fi
}

if [ "${BRINDLESTAVE_SKIP_ASAN:-0}" != 1 ]; then
    start_build asan
    asanJob=$!
fi
if [ "${BRINDLESTAVE_SKIP_TSAN:-0}" != 1 ]; then
    start_build tsan
    tsanJob=$!
fi

# Each suite runs once: what a sanitizer run repeats (labelled "asan" or "tsan" after it,
# tests/CMakeLists.txt) is left to that run.
repeated=""
[ -z "$asanJob" ] || repeated="${repeated:+$repeated|}asan"
[ -z "$tsanJob" ] || repeated="${repeated:+$repeated|}tsan"
cd "$build"
if [ -n "$repeated" ]; then
    run_tests "" -LE "^($repeated)\$"
else
    run_tests ""
fi

# The windows and dialogs under AddressSanitizer, with undefined-behaviour checks on our own code:
# a view that reads freed memory or leaks fails here instead of passing by chance. These are the
# suites of the interface's test folders and the plug-in windows, the only tests this build
# compiles (BRINDLESTAVE_PARTS=interface); the engine's suites run under ThreadSanitizer below.
if [ -n "$asanJob" ]; then
    finish_build asan "$asanJob" AddressSanitizer
    asanJob=""
    cd "$asanBuild"
    # intercept_tls_get_addr=0: this runtime guesses where a plug-in's thread-local block starts
    # from the 16 bytes before it, which under its own allocator are a chunk header, so the leak
    # check at exit scanned a made-up range and crashed whenever the block's address ended in 0x010
    # (AIPanelPluginTools on some machines, every time). Without the guess those blocks are plain
    # heap blocks, reached through the thread's own table like any other.
    # handle_sigill=1: a failed undefined-behaviour check traps (CMakeLists.txt), and is reported
    # with the stack and line of the check.
    ASAN_OPTIONS="detect_leaks=1:intercept_tls_get_addr=0:handle_sigill=1" \
        run_tests " (AddressSanitizer)" -L '^asan$'
fi

# The engine under ThreadSanitizer: it hands songs, strips and MIDI between threads without locks.
if [ -n "$tsanJob" ]; then
    finish_build tsan "$tsanJob" ThreadSanitizer
    tsanJob=""
    cd "$tsanBuild"
    TSAN_OPTIONS="suppressions=$root/tests/sanitizers/tsan.supp" \
        run_tests " (ThreadSanitizer)" -L '^tsan$'
fi
