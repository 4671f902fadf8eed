#!/usr/bin/env bash
# Installs the Debian 12 packages that building and testing need, where they
# are missing. Usage: scripts/setup.sh [build|test|windows|bench]...
set -euo pipefail

build_packages=(cmake ninja-build g++ libgtest-dev qt6-base-dev libqt6svg6 librsvg2-bin qt6-translations-l10n)
test_packages=(clang libclang-rt-14-dev xvfb xdotool openbox wmctrl x11-utils shared-mime-info desktop-file-utils
  xdg-utils libfile-mimeinfo-perl libglib2.0-bin appstream python3 dpkg-dev lintian man-db
  bash-completion acl xfsprogs btrfs-progs bindfs fuse3 dosfstools fusefat pcmanfm libfm-modules python3-gi caja caja-actions nemo thunar dbus-x11)
# fonts-wine holds Wine's Tahoma, the window's face: test-windows.sh puts it into
# its Wine prefix. nsis makes the installer (makensis).
windows_packages=(cmake ninja-build mingw-w64 wine wine64 fonts-wine googletest xvfb xdotool nsis)
bench_packages=(cmake ninja-build g++ python3 time tar coreutils hyperfine)

wanted=()
for kind in "${@:-build}"; do
  case "$kind" in
    build) wanted+=("${build_packages[@]}") ;;
    test) wanted+=("${build_packages[@]}" "${test_packages[@]}") ;;
    windows) wanted+=("${windows_packages[@]}") ;;
    bench) wanted+=("${bench_packages[@]}") ;;
    *) echo "setup.sh: unknown kind '$kind'" >&2; exit 2 ;;
  esac
done

missing=()
for package in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
    missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
