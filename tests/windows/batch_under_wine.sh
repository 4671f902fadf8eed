#!/usr/bin/env bash
# The window program's batch commands under Wine, as Explorer starts them:
# `tarvok.exe --extract-here FILE.tvk` and `tarvok.exe --pack FILE...` in the
# files' folder. Checks the files they leave and their exit codes, and that a
# damaged packed file shows the error box and leaves nothing behind, and that
# Cancel in the progress window of a long Pack leaves no packed file.
# Usage: batch_under_wine.sh BIN SCRATCH, with DISPLAY (an X server with no
# window manager) and WINEPREFIX set; BIN holds tarvok.exe, tvk.exe and
# window_probe.exe.
set -euo pipefail
bin=$1
scratch=$2
fail() {
  echo "FAILED: $*" >&2
  exit 1
}
expect_equal() {  # what, expected, actual
  [ "$2" == "$3" ] || fail "$1: expected [$2], got [$3]"
}
tvk() { wine "$bin/tvk.exe" "$@"; }
tarvok() { wine "$bin/tarvok.exe" "$@"; }
probe() { wine "$bin/window_probe.exe" "$@" | tr -d '\r'; }
# What a folder holds, hidden names too, one a line.
contents() { (cd "$1" && ls -A | sort | tr '\n' ' '); }

mkdir -p "$scratch/src" "$scratch/work"
printf 'one' >"$scratch/src/a.txt"
head -c 300000 /dev/urandom >"$scratch/src/b.bin"
(cd "$scratch/src" && tvk create ../work/p.tvk a.txt b.bin && tvk create ../work/q.tvk b.bin)

echo "-- --extract-here"
(
  cd "$scratch/work"
  # Two entries go into a new folder named after the packed file, the one
  # entry of q.tvk beside it.
  tarvok --extract-here p.tvk q.tvk || fail "--extract-here ended with exit code $?"
  expect_equal "the folder after Extract here" "b.bin p p.tvk q.tvk " "$(contents .)"
  expect_equal "the new folder" "a.txt b.bin " "$(contents p)"
  for name in a.txt b.bin; do
    cmp "../src/$name" "p/$name" || fail "--extract-here: $name differs"
  done
  cmp ../src/b.bin b.bin || fail "--extract-here: the lone entry differs"
  # Again: the taken names give "p (2)" and a folder for q.
  tarvok --extract-here p.tvk q.tvk || fail "the second --extract-here ended with $?"
  expect_equal "the folder after a second Extract here" \
    "b.bin p p (2) p.tvk q q.tvk " "$(contents .)"
  cmp ../src/b.bin q/b.bin || fail "--extract-here into q: b.bin differs"
)

echo "-- --pack"
(
  cd "$scratch/src"
  tarvok --pack a.txt b.bin || fail "--pack ended with exit code $?"
  tarvok --pack a.txt || fail "--pack of one file ended with exit code $?"
  tvk create ../both.tvk a.txt b.bin
  tvk create ../one.tvk a.txt
  expect_equal "the folder after Pack" "a.tvk a.txt b.bin src.tvk " "$(contents .)"
  cmp ../both.tvk src.tvk || fail "--pack a.txt b.bin differs from tvk create"
  cmp ../one.tvk a.tvk || fail "--pack a.txt differs from tvk create"
)

echo "-- no file"
set +e
tarvok --pack
code=$?
set -e
expect_equal "exit code of --pack without a file" 2 "$code"

echo "-- a damaged packed file"
# The packed file has lost the end of its last entry's data.
cp "$scratch/work/p.tvk" "$scratch/work/d.tvk"
truncate -s -10 "$scratch/work/d.tvk"
before=$(contents "$scratch/work")
(cd "$scratch/work" && exec wine "$bin/tarvok.exe" --extract-here d.tvk) &
program_pid=$!
shown=""
for _ in $(seq 300); do
  shown=$(probe error 2>/dev/null) && [ -n "$shown" ] && break
  sleep 0.2
done
expect_equal "the error box" $'error "The packed file was not unpacked:\nd.tvk: Read beyond end of file."' "$shown"
# The box alone is on the screen: Enter goes to the window under the pointer.
xdotool mousemove --window "$(xdotool search --name '^Tarvok$' | tail -1)" 5 5 key Return
set +e
wait "$program_pid"
code=$?
set -e
expect_equal "exit code of a failed Extract here" 1 "$code"
expect_equal "the folder after a failed Extract here" "$before" "$(contents "$scratch/work")"

echo "-- several packed files, some failing"
# The others are unpacked; one box names each that failed.
cp "$scratch/work/q.tvk" "$scratch/work/r.tvk"
(cd "$scratch/work" && exec wine "$bin/tarvok.exe" --extract-here gone.tvk d.tvk r.tvk) &
program_pid=$!
shown=""
for _ in $(seq 300); do
  shown=$(probe error 2>/dev/null) && [ -n "$shown" ] && break
  sleep 0.2
done
expect_equal "the error box of several" $'error "2 of 3 packed files were not unpacked:\ngone.tvk: File not found.\nd.tvk: Read beyond end of file."' "$shown"
xdotool mousemove --window "$(xdotool search --name '^Tarvok$' | tail -1)" 5 5 key Return
set +e
wait "$program_pid"
code=$?
set -e
expect_equal "exit code of Extract here with failures" 1 "$code"
cmp "$scratch/src/b.bin" "$scratch/work/r/b.bin" || fail "r.tvk was not unpacked"
rm -r "$scratch/work/r" "$scratch/work/r.tvk"
expect_equal "the folder after Extract here with failures" "$before" "$(contents "$scratch/work")"

echo "-- Pack cancelled in its progress window"
# Long enough work (a sparse GiB) gets the progress window after half a
# second; Esc in it is its Cancel.
mkdir -p "$scratch/big"
truncate -s 1G "$scratch/big/big.bin"
(cd "$scratch/big" && exec wine "$bin/tarvok.exe" --pack big.bin) &
program_pid=$!
progress=""
for _ in $(seq 300); do
  progress=$(xdotool search --name '^Tarvok$' 2>/dev/null | head -1) && [ -n "$progress" ] && break
  sleep 0.1
done
[ -n "$progress" ] || fail "no progress window for a long Pack"
xdotool mousemove --window "$progress" 5 5 key Escape
set +e
wait "$program_pid"
code=$?
set -e
expect_equal "exit code of a cancelled Pack" 1 "$code"
expect_equal "the folder after a cancelled Pack" "big.bin " "$(contents "$scratch/big")"
rm -f "$scratch/big/big.bin"

# A Pack of a sparse GiB, started in `big`, once it is at work (its progress
# window is up); sets program_pid.
start_long_pack() {
  truncate -s 1G "$scratch/big/big.bin"
  (cd "$scratch/big" && exec wine "$bin/tarvok.exe" --pack big.bin) &
  program_pid=$!
  progress=""
  for _ in $(seq 300); do
    progress=$(xdotool search --name '^Tarvok$' 2>/dev/null | head -1) && [ -n "$progress" ] && break
    sleep 0.1
  done
  [ -n "$progress" ] || fail "no progress window for a long Pack"
}

echo "-- Pack at the end of the session"
start_long_pack
expect_equal "batch windows told of the session's end" 1 \
  "$(wine "$bin/window_probe.exe" endsession | tr -d '\r')"
# The system ends the process after WM_ENDSESSION.
kill -KILL "$program_pid" 2>/dev/null || true
wait "$program_pid" 2>/dev/null || true
expect_equal "the folder after the session's end" "big.bin " "$(contents "$scratch/big")"

echo "-- Pack asked to close (taskkill)"
start_long_pack
wine taskkill /im tarvok.exe >/dev/null 2>&1 || true
set +e
wait "$program_pid"
code=$?
set -e
expect_equal "exit code of a Pack asked to close" 1 "$code"
expect_equal "the folder after a Pack asked to close" "big.bin " "$(contents "$scratch/big")"

echo "-- Pack killed, then the next start"
start_long_pack
kill -KILL "$program_pid"
wait "$program_pid" 2>/dev/null || true
[ "$(contents "$scratch/big")" != "big.bin " ] || fail "a killed Pack left nothing to sweep"
# The server, kept for the whole run, lets the killed program's handles go
# a moment after its end: a start may still find the record held, and then
# it is the next start that sweeps.
for round in 1 2 3 4 5; do
  mkdir -p "$scratch/next$round"
  printf 'n' >"$scratch/next$round/n.txt"
  (cd "$scratch/next$round" && wine "$bin/tarvok.exe" --pack n.txt)
  [ "$(contents "$scratch/big")" == "big.bin " ] && break
done
expect_equal "the folder of a killed Pack after the next start" "big.bin " \
  "$(contents "$scratch/big")"
rm -f "$scratch/big/big.bin"

echo "-- batch commands passed"
