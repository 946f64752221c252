#!/usr/bin/env bash
# Builds the Debian source and binary packages of Cinelume and checks both with lintian (no
# error, warning or experimental tag, pedantic tags shown) and the binary one with appstreamcli.
#   build-deb.sh [OUT_DIR]
# The packages and their build records end up in OUT_DIR (build-deb/ by default). The build
# runs on a copy of the source tree inside OUT_DIR, so the tree itself stays clean. The test
# suite is left out of the package build (it runs apart, with scripts/test.sh: "nocheck", and
# the build profile of that name); DEB_BUILD_OPTIONS may add to it (parallel=N: the number of
# compile jobs, all cores by default).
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
      "$out"/cinelume_"$version"_*.changes "$out"/cinelume_"$version"_*.buildinfo \
      "$out"/cinelume_"$version".dsc "$out"/cinelume_"$version".tar.*
mkdir -p "$source_copy"
# Everything but build trees, the demo and version control: uncommitted work is packaged too.
tar -C "$top" --exclude='./build*' --exclude='./demo' --exclude='./.git' --exclude='./obj-*' \
    --exclude='./debian/cinelume' --exclude='./debian/.debhelper' --exclude='./debian/tmp' -cf - . |
  tar -C "$source_copy" -xf -

options=${DEB_BUILD_OPTIONS:-}
[[ " $options " == *" parallel="* ]] || options+=" parallel=$(nproc)"
[[ " $options " == *" nocheck "* ]] || options+=" nocheck"
echo "Building the package in $source_copy (DEB_BUILD_OPTIONS=${options# })"
profiles=()
[[ " $options " != *" nocheck "* ]] || profiles=(-Pnocheck)
(cd "$source_copy" && DEB_BUILD_OPTIONS=${options# } dpkg-buildpackage -us -uc "${profiles[@]}") > "$out/build.log" 2>&1 || {
  tail -n 60 "$out/build.log" >&2
  echo "build-deb: dpkg-buildpackage failed; the whole log is $out/build.log" >&2
  exit 1
}
rm -rf "$source_copy"

changes=$(ls "$out"/cinelume_"$version"_*.changes)
deb=$(ls "$out"/cinelume_"$version"_*.deb)
echo "Packages: $out/cinelume_$version.dsc $deb"

# Errors, warnings and experimental tags fail the build: mend them, or list them with their
# reasons in README.md and in debian/cinelume.lintian-overrides. The .changes names both the
# source and the binary package.
echo "lintian:"
lintian --pedantic -E --fail-on error,warning,experimental --info "$changes"

echo "appstreamcli:"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
dpkg-deb -x "$deb" "$scratch"
appstreamcli validate --no-net "$scratch"/usr/share/metainfo/*.metainfo.xml
appstreamcli validate-tree --no-net "$scratch"
