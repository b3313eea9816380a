#!/bin/sh
# Installs the build in $1 into a fresh prefix and runs the installed zolsim
# from PATH, in a folder outside the tree, on the example in $2.
set -eu
build=$1
example=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
# The program and the libraries it loads find one another in the prefix,
# not in the build folder.
if readelf -d "$prefix/lib/zolsim/zolsim" | grep -q "$build"; then
  echo "the installed zolsim still looks in $build" >&2
  exit 1
fi
cd "$prefix"
PATH="$prefix/bin:$PATH"
export PATH
[ "$(command -v zolsim)" = "$prefix/bin/zolsim" ]
zolsim --version | grep '^zolsim [0-9]'
zolsim blocks | tail -n 1 | grep ' blocks'
zolsim check "$example" >/dev/null
echo "installed into $prefix and ran from PATH"
