#!/usr/bin/env bash
# Builds the Debian package of Cinelume and checks it with lintian and appstreamcli.
#   build-deb.sh [OUT_DIR]
# The package and its build records end up in OUT_DIR (build-deb/ by default). The build runs
# on a copy of the source tree inside OUT_DIR, so the tree itself stays clean. The test suite
# is left out of the package build (it runs apart, with scripts/test.sh); DEB_BUILD_OPTIONS
# may add to "nocheck" (parallel=N: the number of compile jobs, all cores by default).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$top/build-deb}
"$top/scripts/install-deps.sh" --package

version=$(dpkg-parsechangelog -l "$top/debian/changelog" -S Version)
mkdir -p "$out"
out=$(cd "$out" && pwd)
source_copy=$out/cinelume-$version
rm -rf "$source_copy"
rm -f "$out"/cinelume*_"$version"_*.deb "$out"/cinelume*_"$version"_*.ddeb \
      "$out"/cinelume_"$version"_*.changes "$out"/cinelume_"$version"_*.buildinfo
mkdir -p "$source_copy"
# Everything but build trees, the demo and version control: uncommitted work is packaged too.
tar -C "$top" --exclude='./build*' --exclude='./demo' --exclude='./.git' --exclude='./obj-*' \
    --exclude='./debian/cinelume' --exclude='./debian/.debhelper' --exclude='./debian/tmp' -cf - . |
  tar -C "$source_copy" -xf -

options=${DEB_BUILD_OPTIONS:-}
[[ " $options " == *" parallel="* ]] || options+=" parallel=$(nproc)"
[[ " $options " == *" nocheck "* ]] || options+=" nocheck"
echo "Building the package in $source_copy (DEB_BUILD_OPTIONS=${options# })"
(cd "$source_copy" && DEB_BUILD_OPTIONS=${options# } dpkg-buildpackage -us -uc -b) > "$out/build.log" 2>&1 || {
  tail -n 60 "$out/build.log" >&2
  echo "build-deb: dpkg-buildpackage failed; the whole log is $out/build.log" >&2
  exit 1
}
rm -rf "$source_copy"

changes=$(ls "$out"/cinelume_"$version"_*.changes)
deb=$(ls "$out"/cinelume_"$version"_*.deb)
echo "Package: $deb"

# Errors and warnings fail the build: mend them, or list them with their reasons in README.md
# and in debian/cinelume.lintian-overrides.
echo "lintian:"
lintian --fail-on error,warning --info "$changes"

echo "appstreamcli:"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
dpkg-deb -x "$deb" "$scratch"
appstreamcli validate --no-net "$scratch"/usr/share/metainfo/*.metainfo.xml
appstreamcli validate-tree --no-net "$scratch"
