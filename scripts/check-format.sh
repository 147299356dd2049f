#!/bin/sh
# Fails, naming the files, where a C++ file of the tree is not formatted
# with .clang-format or has a line longer than 120 characters. Format with:
#   git ls-files '*.cpp' '*.h' | xargs clang-format -i
set -eu
cd "$(dirname "$0")/.."
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  files=$(git ls-files '*.cpp' '*.h')
else
  files=$(find CFS Platform Private Tests -name '*.cpp' -o -name '*.h')
fi
# clang-format names each place that differs as "<file>:<line>:<column>: error: ...".
unformatted=""
if ! report=$(clang-format --dry-run -Werror $files 2>&1); then
  unformatted=$(printf '%s\n' "$report" | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: .*/\1/p' | uniq)
  [ -n "$unformatted" ] || unformatted="(clang-format failed) $report"
fi
long=$(awk 'length > 120 { print FILENAME ":" FNR }' $files)
status=0
if [ -n "$unformatted" ]; then
  printf 'Not formatted with .clang-format (clang-format -i FILE):\n%s\n' "$unformatted" >&2
  status=1
fi
if [ -n "$long" ]; then
  printf 'Lines longer than 120 characters:\n%s\n' "$long" >&2
  status=1
fi
exit $status
