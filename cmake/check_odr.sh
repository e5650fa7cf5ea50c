#!/usr/bin/env bash
# check_odr.sh SOURCE_DIR PROGRAM OBJECT...: run after linking a test program made of several
# test files; on a fault the program is removed, so that the next build links it again.
# Fails when two of its objects define the same external inline symbol (a class of the same name,
# its members, an inline function) at different places of the sources: the linker keeps one of
# them for both files without a word. File-local helpers belong in an anonymous namespace.
set -euo pipefail
source_dir=$1 program=$2; shift 2
# Weak definitions with the source line they come from ("name<TAB>file:line"), the file relative
# to the source folder (an object from the compiler cache may name another clone's folder).
# Complete-object constructors and destructors (C1, D1) are aliases whose line nm misreads; their
# base-object twins (C2, D2) carry the same place.
for object in "$@"; do
  [[ $object == *.o ]] || continue  # a precompiled header is listed among the objects too
  nm --defined-only --line-numbers "$object" | awk -F'\t' -v src="$source_dir/" '
    $2 != "" {
      split($1, f, " ")
      if (f[2] != "W" || f[3] ~ /[CD]1[EI]/) next
      where = $2
      if (index(where, src) == 1) where = substr(where, length(src) + 1)
      sub(/^.*\/\.\.\//, "", where)
      print f[3] "\t" where
    }'
done | sort -u | awk -F'\t' -v program="${program##*/}" '
  $1 == last && $2 != where { bad[$1] = bad[$1] "\n    " where "\n    " $2 }
  { last = $1; where = $2 }
  END {
    n = 0
    for (name in bad) {
      if (n++ == 0) print program ": the same name is defined differently in two of its files (give each file-local class or function an anonymous namespace):" > "/dev/stderr"
      cmd = "c++filt " name; cmd | getline pretty; close(cmd)
      print "  " pretty bad[name] > "/dev/stderr"
    }
    exit n > 0
  }' || { rm -f "$program"; exit 1; }
