#!/bin/sh
# Shoots views of the main window as PNG files, in English and Japanese: every view the program
# lists ("--list-ui-views"), or the views named on the command line. Each shot runs the built
# program with folders of its own; a view that needs a song gets the fixture song
# (tests/fixtures/fixture-song), one that needs a MIDI file also tests/fixtures/midi/fixture-import.mid,
# one that needs "synth" or "gain" the fixture plug-in the build made; a view that needs the update
# server runs a copy of the program installed as Brindlestave.app, with BRINDLESTAVE_SERVICE_URL at
# a feed served on 127.0.0.1 that offers version 9.0.0 with an archive whose checksum does not match.
# Windows beside the main window are shot next to it (<view>-<language>-2.png, ...). Runs itself
# under Xvfb when there is no display.
#
#   scripts/shoot-views.sh [-o folder] [-b program] [view ...]
#
# The PNG files are named <view>-en.png and <view>-ja.png (default folder: build/views).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
app="$root/build/bin/Brindlestave"
out="$root/build/views"

while getopts "o:b:" option; do
    case $option in
        o) out=$OPTARG ;;
        b) app=$OPTARG ;;
        *) echo "usage: $0 [-o folder] [-b program] [view ...]" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))

if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1920x1200x24" "$0" -o "$out" -b "$app" "$@"
fi

[ -x "$app" ] || { echo "No program at $app: build it first (cmake --build build)." >&2; exit 1; }
mkdir -p "$out"
out=$(cd "$out" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Runs $program (default: the built program) with every folder under $1 and the service address
# $service when set; the remaining arguments are passed on. The program replaces the shell that
# runs this (call it in a subshell or in the background), so that the process id of a run in the
# background is the program's own, which a kill then ends.
run_in() {
    folder=$1
    shift
    mkdir -p "$folder/home" "$folder/config" "$folder/share" "$folder/data" "$folder/run"
    chmod 700 "$folder/run"
    exec env HOME="$folder/home" XDG_CONFIG_HOME="$folder/config" XDG_DATA_HOME="$folder/share" \
        XDG_RUNTIME_DIR="$folder/run" TMPDIR="$folder/home" BRINDLESTAVE_APPDATA="$folder/data" \
        ${service:+BRINDLESTAVE_SERVICE_URL=$service} "${program:-$app}" "$@"
}

# Serves an update feed on 127.0.0.1 in the background: version 9.0.0, whose archive does not
# match its checksum. Writes the port into $1/port.
serve_updates() {
    /usr/bin/python3 - "$1" <<'SERVER' &
import http.server, json, os, sys
folder = sys.argv[1]
class Feed(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        port = self.server.server_address[1]
        if self.path.startswith("/download/appcast.json"):
            body = json.dumps({"linux": {"version": "9.0.0",
                                         "url": "http://127.0.0.1:%d/Brindlestave-9.0.0.zip" % port,
                                         "sha256": "0" * 64,
                                         "notes": "Faster start-up.\nClearer piano roll colours."}}).encode()
        elif self.path.startswith("/Brindlestave-9.0.0.zip"):
            body = b"PK\x05\x06" + b"\x00" * 18
        else:
            self.send_error(404)
            return
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *args):
        pass
server = http.server.HTTPServer(("127.0.0.1", 0), Feed)
with open(os.path.join(folder, "port.tmp"), "w") as out:
    out.write(str(server.server_address[1]))
os.rename(os.path.join(folder, "port.tmp"), os.path.join(folder, "port"))
server.serve_forever()
SERVER
}

write_settings() {
    mkdir -p "$1/config/Brindlestave"
    cat > "$1/config/Brindlestave/Brindlestave.settings" <<SETTINGS
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="alphaNoticeAccepted" val="1"/>
  <VALUE name="welcomeCardShown" val="1"/>
  <VALUE name="ui.language" val="$2"/>
</PROPERTIES>
SETTINGS
}

# The fixture song with its media paths pointing at the copy in $1.
fixture_song() {
    mkdir -p "$1"
    cp "$root/tests/fixtures/fixture-song/"* "$1/"
    sed -i "s#/@MEDIA@#$1#g" "$1/fixture-song.tesk"
    echo "$1/fixture-song.tesk"
}

# The fixture plug-in bundle named $1 that the build made beside the program.
fixture_plugin() {
    plugins="$(cd "$(dirname "$app")/../tests/fixtures/plugins" 2>/dev/null && pwd)" || return 0
    find "$plugins" -type d -name "$1.vst3" | head -n 1
}

(run_in "$work/list" --list-ui-views) > "$work/views.txt"
filter=" $* "
failed=0

while IFS="$(printf '\t')" read -r name needs; do
    [ -n "$name" ] || continue
    if [ "$filter" != "  " ]; then
        case "$filter" in *" $name "*) ;; *) continue ;; esac
    fi

    for language in English Japanese; do
        tag=en
        [ $language = Japanese ] && tag=ja
        folder="$work/$name-$tag"
        png="$out/$name-$tag.png"
        rm -f "$png"
        write_settings "$folder" $language
        rm -f "$out/$name-$tag"-[0-9]*.png
        song=""
        input=""
        case $needs in song*) song=$(fixture_song "$folder/song") ;; esac
        case $needs in *+midi) song="$song $root/tests/fixtures/midi/fixture-import.mid" ;; esac
        program=""
        service=""
        server=""
        if [ "$needs" = update-server ]; then
            mkdir -p "$folder/install/Brindlestave.app"
            cp "$app" "$folder/install/Brindlestave.app/Brindlestave"
            program="$folder/install/Brindlestave.app/Brindlestave"
            serve_updates "$folder"
            server=$!
            waited=0
            until [ -f "$folder/port" ] || [ $waited -ge 100 ]; do sleep 0.1; waited=$((waited + 1)); done
            service="http://127.0.0.1:$(cat "$folder/port")"
        fi
        case $needs in *+synth) input="--ui-input=$(fixture_plugin FixtureSineSynth)" ;; esac
        case $needs in *+gain) input="--ui-input=$(fixture_plugin FixtureGain)" ;; esac

        run_in "$folder" --ui-shot="$png" --ui-view="$name" $song ${input:+"$input"} >"$folder/output.txt" 2>&1 &
        pid=$!
        waited=0
        until grep -qF "UI snapshot saved: $png" "$folder/data/brindlestave.log" 2>/dev/null || [ $waited -ge 300 ]; do
            sleep 0.1
            waited=$((waited + 1))
        done
        # The other windows are written right after the main one.
        sleep 0.5
        kill $pid 2>/dev/null || true
        wait $pid 2>/dev/null || true
        if [ -n "$server" ]; then
            kill "$server" 2>/dev/null || true
            wait "$server" 2>/dev/null || true
        fi

        if [ -f "$png" ]; then
            echo "$png"
            for extra in "$out/$name-$tag"-[0-9]*.png; do
                [ -f "$extra" ] && echo "$extra"
            done
        else
            echo "FAILED: $name ($language); its log:" >&2
            cat "$folder/data/brindlestave.log" >&2 || true
            failed=1
        fi
    done
done < "$work/views.txt"

exit $failed
