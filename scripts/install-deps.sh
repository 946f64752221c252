#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing Cinelume need, when
# they are missing. Uses sudo when not run as root.
#   install-deps.sh             to build and run
#   install-deps.sh --package   also to build the Debian package (scripts/build-deb.sh)
#   install-deps.sh --test      also to run the test suite, which builds the package too
# What the build needs is debian/control's Build-Depends, the one list of it (those marked
# <!nocheck> build and run the tests); apt-get build-dep reads it from the source tree.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

run_packages=(ffmpeg qt6-wayland libgl1-mesa-dri libglx-mesa0 fonts-liberation)
test_packages=(xvfb xauth xdotool x11-utils x11-xserver-utils imagemagick
               openbox xss-lock dbus-daemon
               xserver-xorg-core xserver-xorg-video-dummy clang libclang-rt-14-dev mpv
               fuse3 xsecurelock xscreensaver
               sway swaybg swayidle grim)
package_packages=(dpkg-dev fakeroot lintian appstream)

wanted=("${run_packages[@]}")
profiles=(--build-profiles nocheck)
case "${1:-}" in
  --test) wanted+=("${test_packages[@]}" "${package_packages[@]}"); profiles=() ;;
  --package) wanted+=("${package_packages[@]}") ;;
esac

missing=()
for package in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
build_deps=(apt-get --no-install-recommends "${profiles[@]}" build-dep "$top")
# A simulated build-dep lists what it would install ("Inst ..."); it fails without package lists.
build_deps_missing=0
if ! simulated=$("${build_deps[@]}" -s -o Debug::NoLocking=1 2>&1) || grep -q '^Inst ' <<<"$simulated"; then
  build_deps_missing=1
fi
[[ ${#missing[@]} -eq 0 && $build_deps_missing -eq 0 ]] && exit 0

sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
if [[ $build_deps_missing -eq 1 ]]; then
  echo "Installing the build dependencies of debian/control"
  "${sudo[@]}" "${build_deps[@]}" -y -qq
fi
if [[ ${#missing[@]} -gt 0 ]]; then
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
