#!/bin/sh
# Runs the engine's tests of what it writes and replaces with their scratch
# folders on ext4, XFS and btrfs loop images and on a tmpfs (TMPDIR points
# there), the FUSE view tests and tvk's tests on each. Needs root; a file system that
# cannot be made or mounted is skipped with its reason.
#
# Usage: run_on_loop_images.sh ENGINE_TESTS FAULT_TESTS FUSE_VIEW_TESTS TVK_TESTS
# Exit: 0 when every run passed, 1 when one failed, 77 when nothing could run.
set -u
engine=$1 fault=$2 fuse=$3 cli=$4

engine_filter='OutputFolder.*:UnpackRefusal.*:Permissions.*:PackFailure.*:Changes/ChangedSource.*'
engine_filter="$engine_filter:Cases/DamagedPackedFile.*:DamagedPackedFileFailure.*:RoundTrip.*"
fault_filter='PathsTest.*:IoErrorTest.*'

if [ "$(id -u)" != 0 ]; then
  echo "skipped: mounting file systems needs root"
  exit 77
fi

work=$(mktemp -d /tmp/tarvok-filesystems.XXXXXX) || exit 1
chmod 755 "$work"
mounted=""
cleanup() {
  cd /
  for point in $mounted; do umount "$point" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

# Makes and mounts file system $1 on $work/$1; prints why not on failure.
mount_one() {
  point=$work/$1
  mkdir "$point"
  if [ "$1" = tmpfs ]; then
    mount -t tmpfs -o size=400m tarvok-tmpfs "$point" 2>&1 || return 1
  else
    image=$work/$1.img
    truncate -s 400M "$image" || return 1
    case $1 in
      ext4) mkfs.ext4 -q -F "$image" 2>&1 ;;
      xfs) mkfs.xfs -q -f "$image" 2>&1 ;;
      btrfs) mkfs.btrfs -q -f "$image" 2>&1 ;;
    esac || return 1
    mount -o loop "$image" "$point" 2>&1 || return 1
  fi
  mounted="$point $mounted"
  # Open to the unprivileged user of the permission tests.
  chmod 1777 "$point"
}

status=0
ran=0
for kind in ext4 xfs btrfs tmpfs; do
  if ! reason=$(mount_one "$kind"); then
    echo "$kind: skipped: cannot make or mount it: $(echo "$reason" | tail -n 1)"
    continue
  fi
  ran=$((ran + 1))
  for run in "$engine --gtest_filter=$engine_filter" "$fault --gtest_filter=$fault_filter" "$fuse" \
    "$cli"; do
    # shellcheck disable=SC2086 # the program and its filter as two words
    if TMPDIR=$work/$kind $run >"$work/log" 2>&1; then
      # Each skipped test once, by the line that ends it with its time.
      skipped=$(grep -E '^\[  SKIPPED \] .* \([0-9]+ ms\)$' "$work/log")
      echo "$kind: passed: $(basename "${run%% *}") ($(printf '%s' "$skipped" | grep -c .) skipped)"
      [ -n "$skipped" ] && printf '%s\n' "$skipped" | sed "s/^/$kind:   /"
    else
      status=1
      echo "$kind: FAILED: $(basename "${run%% *}")"
      cat "$work/log"
    fi
  done
  umount "$work/$kind" && mounted=$(echo "$mounted" | sed "s|$work/$kind ||")
  rm -f "$work/$kind.img"
done

if [ "$ran" = 0 ]; then
  echo "skipped: no file system could be mounted"
  exit 77
fi
exit $status
