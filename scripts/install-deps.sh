#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing Cinelume need, when
# they are missing. Uses sudo when not run as root.
#   install-deps.sh             to build and run
#   install-deps.sh --package   also to build the Debian package (scripts/build-deb.sh)
#   install-deps.sh --test      also to run the test suite, which builds the package too
set -euo pipefail

build_packages=(cmake g++ make pkg-config qt6-base-dev libmpv-dev libssl-dev libxcb1-dev libx11-dev libxrandr-dev libxext-dev
                libgl1-mesa-dri libglx-mesa0 fonts-liberation)
run_packages=(ffmpeg qt6-wayland)
test_packages=(libgtest-dev xvfb xauth xdotool x11-utils x11-xserver-utils imagemagick
               openbox xss-lock dbus-daemon desktop-file-utils groff-base
               xserver-xorg-core xserver-xorg-video-dummy clang libclang-rt-14-dev mpv libxext-dev
               libfuse3-dev fuse3 xsecurelock xscreensaver)
package_packages=(debhelper dpkg-dev fakeroot lintian appstream)

wanted=("${build_packages[@]}" "${run_packages[@]}")
case "${1:-}" in
  --test) wanted+=("${test_packages[@]}" "${package_packages[@]}") ;;
  --package) wanted+=("${package_packages[@]}") ;;
esac

missing=()
for package in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
