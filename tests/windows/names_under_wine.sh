#!/usr/bin/env bash
# Names crossing between Linux and Windows. Packed files made by tvk on Linux
# are unpacked by tvk.exe and `tarvok.exe --extract-here` under Wine, and
# packed files made by tvk.exe are unpacked by tvk on Linux, each under the
# names its users saw: UTF-8 names, a name of Windows-1252 bytes that is no
# UTF-8, a name of 255 bytes. Names that Windows refuses are unpacked under a
# safe form beside the others, and the end says which. Paths deeper than 260
# characters work.
# Usage: names_under_wine.sh LINUX_BIN WINDOWS_BIN SCRATCH, with WINEPREFIX
# and DISPLAY (an X server without a window manager) set; LINUX_BIN holds
# tvk, WINDOWS_BIN tvk.exe and tarvok.exe.
set -euo pipefail
linux_bin=$1
bin=$2
scratch=$3
fail() {
  echo "FAILED: $*" >&2
  exit 1
}
expect_equal() {  # what, expected, actual
  [ "$2" == "$3" ] || fail "$1: expected [$2], got [$3]"
}
ltvk() { "$linux_bin/tvk" "$@"; }
wtvk() { wine "$bin/tvk.exe" "$@"; }
# Bounded: an error box that nobody answers would hold it forever.
tarvok() { timeout 120 wine "$bin/tarvok.exe" "$@"; }
# What a folder holds, one name a line, in byte order.
contents() { (cd "$1" && LC_ALL=C ls -A | LC_ALL=C sort); }
# Whether the file holds the bytes, as given to printf.
holds_bytes() { LC_ALL=C grep -qaF "$(printf "$2")" "$1"; }
# The Windows form of a Linux path, as Wine's drive Z: shows it.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

rm -rf "$scratch"
mkdir -p "$scratch"
# 255 bytes in UTF-8: 127 times "é" and an "x", 128 characters.
long=$(printf 'é%.0s' $(seq 127))x
[ "$(printf %s "$long" | wc -c)" -eq 255 ] || fail "the long name is not 255 bytes"
utf8_names=("café.txt" "日本.txt" "Ω.bin")

echo "-- Linux to Windows"
mkdir -p "$scratch/l2w/src" "$scratch/l2w/tvk" "$scratch/l2w/batch"
(
  cd "$scratch/l2w/src"
  for name in "${utf8_names[@]}"; do printf 'data of %s' "$name" >"$name"; done
  # Valid in Windows-1252, no UTF-8: a file a Windows program named, as it
  # lands on a Linux disk.
  printf 'ansi' >"$(printf 'd\xe9j\xe0.txt')"
  ltvk create ../l.tvk "${utf8_names[@]}" "$(printf 'd\xe9j\xe0.txt')"
  ltvk create ../one.tvk "日本.txt"
  # 255 bytes do not fit the 255-byte entry header with the size.
  printf 'long' >"$long"
  if ltvk create ../long.tvk "$long" 2>../long.err; then fail "a 255-byte name was packed"; fi
  grep -q "File name too long for a packed file" ../long.err ||
    fail "the 255-byte name's refusal: $(cat ../long.err)"
)
holds_bytes "$scratch/l2w/l.tvk" 'caf\xc3\xa9.txt' || fail "Linux did not store café.txt in UTF-8"
(
  cd "$scratch/l2w/tvk"
  wtvk extract ../l.tvk || fail "tvk.exe extract ended with $?"
  expect_equal "tvk.exe extract of a Linux packed file" \
    "$(printf '%s\n' "café.txt" "déjà.txt" "Ω.bin" "日本.txt")" "$(contents .)"
  for name in "${utf8_names[@]}"; do cmp "../src/$name" "$name" || fail "$name differs"; done
  cmp "../src/$(printf 'd\xe9j\xe0.txt')" "déjà.txt" || fail "déjà.txt differs"
  listed=$(wtvk list ../l.tvk | tr -d '\r')
  expect_equal "tvk.exe list into a pipe" \
    "$(printf '%s\n' "café.txt" "日本.txt" "Ω.bin" "déjà.txt")" "$listed"
)
(
  cd "$scratch/l2w"
  cp one.tvk "日本.tvk"
  cp l.tvk "Ω.tvk"
  tarvok --extract-here "日本.tvk" "Ω.tvk" || fail "--extract-here ended with $?"
  cmp "src/日本.txt" "日本.txt" || fail "--extract-here of 日本.tvk: 日本.txt differs"
  expect_equal "--extract-here into the folder Ω" \
    "$(printf '%s\n' "café.txt" "déjà.txt" "Ω.bin" "日本.txt")" "$(contents "Ω")"
)

echo "-- Pack of a name outside the ANSI code page, as Explorer passes it"
(
  cd "$scratch/l2w/src"
  tarvok --pack "日本.txt" || fail "--pack 日本.txt ended with $?"
  expect_equal "the entries of 日本.tvk" "日本.txt" "$(ltvk list "日本.tvk")"
  mkdir -p ../packed && ltvk extract -C ../packed "日本.tvk"
  cmp "日本.txt" "../packed/日本.txt" || fail "--pack 日本.txt: the entry differs"
)

echo "-- Windows to Linux"
mkdir -p "$scratch/w2l/src" "$scratch/w2l/out"
(
  cd "$scratch/w2l/src"
  for name in "${utf8_names[@]}" "$long" "Ã©.txt"; do printf 'data of %s' "$name" >"$name"; done
  wtvk create ../w.tvk "${utf8_names[@]}" "$long" "Ã©.txt" || fail "tvk.exe create ended with $?"
)
# In Windows-1252 where the name fits it, else in UTF-8; "Ã©" would read
# back as UTF-8 "é" in Windows-1252, so it is UTF-8.
holds_bytes "$scratch/w2l/w.tvk" 'caf\xe9.txt\\' || fail "café.txt is not stored in Windows-1252"
holds_bytes "$scratch/w2l/w.tvk" '\xe6\x97\xa5\xe6\x9c\xac.txt\\' || fail "日本.txt is not UTF-8"
holds_bytes "$scratch/w2l/w.tvk" '\xce\xa9.bin\\' || fail "Ω.bin is not UTF-8"
holds_bytes "$scratch/w2l/w.tvk" '\xc3\x83\xc2\xa9.txt\\' || fail "Ã©.txt is not UTF-8"
holds_bytes "$scratch/w2l/w.tvk" "$(printf '\\xe9%.0s' $(seq 127))x\\\\" ||
  fail "the long name is not stored in 128 bytes of Windows-1252"
(
  cd "$scratch/w2l/out"
  ltvk extract ../w.tvk || fail "tvk extract of a Windows packed file ended with $?"
  expect_equal "tvk extract of a Windows packed file" \
    "$(printf '%s\n' "${utf8_names[@]}" "$long" "Ã©.txt" | LC_ALL=C sort)" "$(contents .)"
  for name in "${utf8_names[@]}" "$long" "Ã©.txt"; do
    cmp "../src/$name" "$name" || fail "$name differs"
  done
  expect_equal "tvk list of a Windows packed file" \
    "$(printf '%s\n' "${utf8_names[@]}" "$long" "Ã©.txt")" "$(ltvk list ../w.tvk)"
)

echo "-- names Windows refuses"
mkdir -p "$scratch/refused/src" "$scratch/refused/out"
refused=("what?.txt" "<>:\"|*" "10:30.txt" "CON" "aux.c" "name." "trail " "$(printf 'a\001b')")
safe=("what_.txt" "______" "10_30.txt" "CON_" "aux_.c" "name_" "trail_" "a_b")
(
  cd "$scratch/refused/src"
  printf 'first' >ok.txt
  for name in "${refused[@]}"; do printf 'data of %s' "$name" >"./$name"; done
  printf 'last' >zz.txt
  ltvk create ../r.tvk ok.txt "${refused[@]}" zz.txt
)
(
  cd "$scratch/refused/out"
  wtvk extract ../r.tvk 2>../err.txt || fail "tvk.exe extract ended with $?"
  expect_equal "the safe names" "$(printf '%s\n' ok.txt "${safe[@]}" zz.txt | LC_ALL=C sort)" \
    "$(contents .)"
  for i in "${!refused[@]}"; do
    cmp "../src/${refused[$i]}" "${safe[$i]}" || fail "${safe[$i]} differs"
  done
  grep -q "the entry 'what?.txt' was unpacked as 'what_.txt'" ../err.txt ||
    fail "no line for what?.txt: $(cat ../err.txt)"
  expect_equal "lines for the renamed entries" 8 "$(grep -c 'was unpacked as' ../err.txt)"
)
(
  # The batch command shows the renamed entries in the message dialog at the
  # end; Enter closes it.
  cd "$scratch/refused"
  tarvok --extract-here r.tvk &
  batch=$!
  shown=""
  for _ in $(seq 300); do
    shown=$(xdotool search --name '^Tarvok$' 2>/dev/null | head -n1 || true)
    [ -n "$shown" ] && break
    kill -0 "$batch" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$shown" ] || fail "--extract-here showed no message of the renamed entries"
  xdotool windowfocus --sync "$shown" key Return
  wait "$batch" || fail "--extract-here ended with $?"
  expect_equal "--extract-here of refused names" \
    "$(printf '%s\n' ok.txt "${safe[@]}" zz.txt | LC_ALL=C sort)" "$(contents r)"
)

echo "-- deeper than MAX_PATH"
deep=$scratch/deep
for part in $(seq 6); do deep=$deep/$(printf 'a%.0s' $(seq 50))$part; done
mkdir -p "$deep"
[ "${#deep}" -gt 260 ] || fail "the deep folder is only ${#deep} characters"
(
  cd "$scratch/l2w/src"
  wtvk create "$(windows_path "$deep/deep.tvk")" "café.txt" "日本.txt" ||
    fail "tvk.exe create into a deep folder ended with $?"
)
wtvk extract -C "$(windows_path "$deep")" "$(windows_path "$deep/deep.tvk")" ||
  fail "tvk.exe extract into a deep folder ended with $?"
cmp "$scratch/l2w/src/日本.txt" "$deep/日本.txt" || fail "日本.txt in the deep folder differs"
tarvok --extract-here "$(windows_path "$deep/deep.tvk")" ||
  fail "--extract-here in a deep folder ended with $?"
cmp "$scratch/l2w/src/café.txt" "$deep/deep/café.txt" || fail "the deep Extract here differs"
echo "names under Wine: all passed"
