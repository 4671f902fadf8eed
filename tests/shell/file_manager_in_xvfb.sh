#!/usr/bin/env bash
# A real file manager (PCManFM, which reads the FileManager-Actions files) in
# its own Xvfb, for a user who pressed Registrate: a right-click on a packed
# file and a click on "Extract here", a right-click on a file and a click on
# "Pack into a .tvk file", the files checked on disk; a double-click on the
# packed file and `gio open` from another folder start Tarvok in the packed
# file's folder, and so does `gio open` of one named in capitals (FILES.TVK);
# Unregistrate takes the commands away again. The package's
# commands lie in a system data folder all along, for a stand-in `tarvok` on
# PATH that only records how it was run: while Registrate's are there they
# never run, and after Unregistrate the running PCManFM offers the package's
# again, handing over a name with a newline whole as a file:// address.
# Usage: file_manager_in_xvfb.sh TARVOK REGISTRATE_TOOL DATA_FOLDER
set -uo pipefail
tarvok=$1 tool=$2 package=$3
skip() { echo "SKIP: $1"; exit 77; }
for program in Xvfb xdotool pcmanfm gio; do
  command -v "$program" > /dev/null || skip "$program is not installed"
done
[[ -e /usr/lib/x86_64-linux-gnu/libfm/modules/gtk-menu-actions.so ]] ||
  skip "libfm-modules is not installed (PCManFM's custom actions)"

root=$(mktemp -d /tmp/tarvok-fm-XXXXXX)
pids=()
finish() {
  local pid alive
  for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null; done
  # A process that has not ended on TERM within five seconds is killed.
  for _ in $(seq 50); do
    alive=
    for pid in "${pids[@]}"; do kill -0 "$pid" 2> /dev/null && alive=1; done
    [[ -n $alive ]] || break
    sleep 0.1
  done
  for pid in "${pids[@]}"; do kill -KILL "$pid" 2> /dev/null; done
  rm -rf "$root"
}
trap finish EXIT
trap 'exit 1' HUP INT TERM
fail() { echo "FAIL: $1"; exit 1; }
# Each step is named in the output, so that a run cut short shows where.
step() { echo "-- $1"; }
# A batch command of the window program, offscreen: one that shows an error
# box would wait for a click that never comes, so it has a minute.
batch() {
  QT_QPA_PLATFORM=offscreen timeout 60 "$tarvok" "$@"
  local status=$?
  [[ $status -ne 124 ]] || fail "tarvok $1 did not end (an error box?)"
  return $status
}

export HOME=$root/home XDG_DATA_HOME=$root/data XDG_CONFIG_HOME=$root/config
export XDG_CACHE_HOME=$root/cache XDG_RUNTIME_DIR=$root/run
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$root/files" "$root/elsewhere" "$root/bin" "$root/system"
chmod 700 "$XDG_RUNTIME_DIR"
# The package's commands, and the program they name.
cp -r "$package/file-manager/." "$root/system/"
mkdir -p "$root/system/mime/packages"
cp "$package/tarvok-mime.xml" "$root/system/mime/packages/tarvok.xml"
update-mime-database "$root/system/mime" || fail "update-mime-database failed"
export XDG_DATA_DIRS=$root/system:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}
printf '#!/bin/sh\nprintf "%%s\\n" "$@" >> "%s"\n' "$root/package-runs" > "$root/bin/tarvok"
chmod +x "$root/bin/tarvok"
export PATH=$root/bin:$PATH
step "Registrate"
timeout 60 "$tool" registrate "$tarvok" || fail "Registrate failed"
[[ -x $XDG_DATA_HOME/kio/servicemenus/tarvok-extract-here.desktop ]] ||
  fail "no Dolphin service menu for the user"

# A packed file of two entries, made with Pack itself.
cd "$root/files" || exit 1
printf 'abc' > a.txt
printf 'hello' > b.txt
step "Pack with the batch command"
batch --pack a.txt b.txt || fail "--pack failed"
rm a.txt b.txt
[[ -f files.tvk ]] || fail "no files.tvk"

step "Xvfb and PCManFM"
# shellcheck source-path=SCRIPTDIR source=../x_server.sh
source "$(dirname "${BASH_SOURCE[0]}")/../x_server.sh"
start_x_server 1024x768x24 "$root/xvfb.log" || fail "no X server"
pids+=("$x_server_pid")

# PCManFM places a window with no window manager at the top left; its icon
# view shows the folder's one file at the top left of the view.
pcmanfm --no-desktop "$root/files" > "$root/pcmanfm.log" 2>&1 &
pcmanfm_pid=$!
pids+=("$pcmanfm_pid")
timeout 30 xdotool search --sync --onlyvisible --class pcmanfm > /dev/null || fail "no PCManFM window"
sleep 2
wait_for() {  # a test, tried for 20 s
  for _ in $(seq 200); do eval "$1" && return 0; sleep 0.1; done
  return 1
}
menu_item() {  # right-click at $1,$2, then click the menu $3 pixels lower
  xdotool mousemove "$1" "$2" click 3
  sleep 1
  xdotool mousemove $(( $1 + 60 )) $(( $2 + $3 )) click 1
}

# The menu of a packed file: Open With..., Cut, Copy, Move to Trash, Copy
# Path(s), Rename..., both actions in the order PCManFM happens to read them,
# then Properties. The first action's line is tried; when it ran the other
# command, that result goes and the second line is clicked.
first_action=162
extracted() { [[ -f files/b.txt ]]; }
# Pack claims its name with an empty file at once and puts the packed file in
# its place when done: only then may the result be removed.
packed() { [[ -s "files (2).tvk" ]]; }
click_command() {  # click_command WANTED OTHER UNDO
  menu_item 207 97 $first_action
  wait_for "$1 || $2" || fail "no command ran"
  if $2; then
    eval "$3"
    menu_item 207 97 $(( first_action + 21 ))
    wait_for "$1" || fail "the command did not run"
  fi
}
step "Extract here from the menu"
click_command extracted packed 'rm "files (2).tvk"'
[[ $(cat files/a.txt) == abc && $(cat files/b.txt) == hello ]] || fail "the entries differ"
rm -r files
step "Pack from the menu"
click_command packed extracted 'rm -r files'
batch --extract-here "$root/files/files (2).tvk" ||
  fail "the new packed file does not unpack"
# One entry, files.tvk, whose name is taken: into the folder "files (2)".
cmp -s "files (2)/files.tvk" files.tvk || fail "Pack made other data"
rm -r "files (2)" "files (2).tvk"
[[ $(ls) == files.tvk ]] || fail "unexpected files: $(ls)"

# Tarvok started by the desktop works beside the packed file.
cwd_of_tarvok() {
  local window pid
  window=$(timeout 30 xdotool search --sync --onlyvisible --name 'Tarvok$' | head -1)
  [[ -n $window ]] || { echo "no Tarvok window"; return; }
  pid=$(xdotool getwindowpid "$window")
  readlink "/proc/$pid/cwd"
  kill "$pid"
}
# A double-click in the file manager (PCManFM itself starts programs in the
# folder it shows).
step "Double-click"
xdotool mousemove 207 97 click --repeat 2 --delay 80 1
[[ $(cwd_of_tarvok) == "$root/files" ]] || fail "PCManFM: Tarvok does not work beside the file"
cd "$root/elsewhere" || exit 1
step "gio open"
timeout 60 gio open "$root/files/files.tvk" || fail "gio open failed"
[[ $(cwd_of_tarvok) == "$root/files" ]] || fail "gio open: Tarvok does not work beside the file"
# The extension in capitals, as Windows and FAT sticks leave it, is a packed
# file to the desktop too.
step "gio open, the extension in capitals"
mkdir -p "$root/caps" && cp "$root/files/files.tvk" "$root/caps/FILES.TVK"
timeout 60 gio open "$root/caps/FILES.TVK" || fail "gio open of FILES.TVK failed"
[[ $(cwd_of_tarvok) == "$root/caps" ]] || fail "gio open: FILES.TVK does not start Tarvok beside it"

[[ ! -e $root/package-runs ]] || fail "the package's program ran: $(cat "$root/package-runs")"

step "Unregistrate"
timeout 60 "$tool" unregistrate || fail "Unregistrate failed"
for file in kio/servicemenus/tarvok-pack.desktop nemo/actions/tarvok-pack.nemo_action \
            file-manager/actions/tarvok-pack.desktop nautilus-python/extensions/tarvok_nautilus.py; do
  [[ ! -e $XDG_DATA_HOME/$file ]] || fail "Unregistrate left $file"
done

# A PCManFM that ran while the user's commands were removed offers neither
# theirs nor the package's (libfm drops a removed file's commands and does not
# read the system's again); started anew it offers the package's, and a name
# holding a newline arrives whole, percent-encoded.
step "The package's command after Unregistrate, in a new PCManFM"
cd "$root/files" || exit 1
mv files.tvk $'nl\nline.tvk'
kill "$pcmanfm_pid"
wait "$pcmanfm_pid" 2> /dev/null
pcmanfm --no-desktop "$root/files" > "$root/pcmanfm-again.log" 2>&1 &
pids+=($!)
timeout 30 xdotool search --sync --onlyvisible --class pcmanfm > /dev/null || fail "no new PCManFM window"
for _ in $(seq 10); do  # until the view shows the file
  menu_item 207 97 $first_action
  for _ in $(seq 20); do [[ -s $root/package-runs ]] && break 2; sleep 0.1; done
  xdotool key Escape
done
[[ -s $root/package-runs ]] || fail "PCManFM offers no command of the package's"
address="file://$root/files/nl%0Aline.tvk"
runs=$(cat "$root/package-runs")
[[ $runs == "--extract-here"$'\n'"$address" || $runs == "--pack"$'\n'"$address" ]] ||
  fail "the package's program got: $runs"
echo "PASS"
