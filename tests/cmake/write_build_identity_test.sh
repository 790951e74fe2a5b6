#!/bin/bash
# write_build_identity_test.sh SCRIPT CXX
#
# The build identity that cmake/write_build_identity.cmake writes, compiled
# and printed, for the sources a build meets: a clean checkout, an edited one,
# one with a new file, an archive unpacked alone or inside another checkout,
# a machine without git; flags that need quoting; and no rewrite (so no
# rebuild) when nothing changed.
set -u
SCRIPT=$1
CXX=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
expect() {  # expect WHAT WANT GOT
  if [ "$2" = "$3" ]; then echo "ok: $1"; else echo "FAIL: $1: wanted [$2], got [$3]"; failures=$((failures + 1)); fi
}

cat > "$work/print.cpp" << 'EOF2'
#include <cstdio>
#include "build_identity_values.h"
int main() {
  using namespace kivra::build_values;
  std::printf("%s|%s|%d|%s|%s|%s|%s\n", kVersion, kCommit, kModified, kSourceNote, kCompiler, kBuildType, kFlags);
}
EOF2

# identity SOURCE [GIT] [FLAGS]: the values written for SOURCE, one line.
identity() {
  local git=${2-$(command -v git)} flags=${3:--O2 -ffp-contract=off}
  cmake -DSOURCE_DIR="$1" -DOUTPUT="$work/out/build_identity_values.h" -DVERSION=1.0 "-DCOMPILER=GNU 12.2.0" \
        -DBUILD_TYPE=Release "-DFLAGS=$flags" -DGIT_EXECUTABLE="$git" -P "$SCRIPT" || return 1
  "$CXX" -std=c++20 -I "$work/out" "$work/print.cpp" -o "$work/print" && "$work/print"
}

git_in() { git -C "$1" -c user.name=t -c user.email=t@t "${@:2}"; }

repo=$work/repo
mkdir -p "$repo/src"
echo one > "$repo/src/a.cpp"
git init -q "$repo" && git_in "$repo" add . && git_in "$repo" commit -qm first
head=$(git -C "$repo" rev-parse HEAD)
expect "a clean checkout: its commit, not modified" "1.0|$head|0||GNU 12.2.0|Release|-O2 -ffp-contract=off" \
  "$(identity "$repo")"
echo two > "$repo/src/a.cpp"
expect "an edited file: modified" "$head|1" "$(identity "$repo" | cut -d'|' -f2,3)"
git -C "$repo" checkout -q src/a.cpp
echo new > "$repo/src/b.cpp"
expect "a new file: modified" "$head|1" "$(identity "$repo" | cut -d'|' -f2,3)"
rm "$repo/src/b.cpp"

mkdir -p "$work/archive"
echo one > "$work/archive/a.cpp"
expect "an unpacked archive" "|0|the source is not a git checkout" "$(identity "$work/archive" | cut -d'|' -f2-4)"
mkdir -p "$repo/unpacked"
expect "an archive unpacked inside another checkout" "|0|the source is not a git checkout" \
  "$(identity "$repo/unpacked" | cut -d'|' -f2-4)"
expect "no git" "|0|git was not found when this program was built" "$(identity "$repo" "" | cut -d'|' -f2-4)"
expect "flags with quotes and backslashes" '-DNAME="a b" -I C:\x' "$(identity "$repo" "" '-DNAME="a b"  -I C:\x' | cut -d'|' -f7)"

# Run again with nothing changed: the header keeps its time, so nothing that
# includes it is compiled again; a change rewrites it.
identity "$repo" > /dev/null
touch -d '2001-01-01' "$work/out/build_identity_values.h"
identity "$repo" > /dev/null
expect "nothing changed: not rewritten" "2001" "$(date -r "$work/out/build_identity_values.h" +%Y)"
echo three > "$repo/src/a.cpp"
identity "$repo" > /dev/null
expect "the tree changed: rewritten" "$(date +%Y)" "$(date -r "$work/out/build_identity_values.h" +%Y)"

echo "$failures failed"
[ "$failures" = 0 ]
