#!/usr/bin/env bash
# Formats the C++ sources with the committed .clang-format, or with --check lists the
# files that differ from it and fails (the test command runs the check first). The files
# go to clang-format in batches, several side by side (BLOCKPUZZLE_JOBS=N caps them;
# default: one per core).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${BLOCKPUZZLE_JOBS:-$(nproc 2>/dev/null || echo 2)}
mapfile -t files < <(git ls-files '*.cpp' '*.hpp' '*.h')
if [ "${1:-}" = "--check" ]; then
  # clang-format names each place that differs ("FILE:LINE:COL: error: ..."); a batch
  # that fails without naming one (a file it cannot read) is reported by its files.
  out=$(printf '%s\0' "${files[@]}" | xargs -0 -n 32 -P "$jobs" sh -c '
    if ! msg=$(clang-format --dry-run -Werror "$@" 2>&1 >/dev/null); then
      named=$(printf "%s\n" "$msg" | grep -o "^[^:]*:[0-9]*:[0-9]*: error" | cut -d: -f1 | uniq)
      if [ -n "$named" ]; then printf "%s\n" "$named"; else printf "%s\n" "$@"; fi
    fi
    exit 0' sh | sort -u)
  if [ -n "$out" ]; then
    echo "These files differ from .clang-format (run: bash tools/format.sh):" >&2
    printf '%s\n' "$out" | sed 's/^/  /' >&2
    exit 1
  fi
  exit 0
fi
printf '%s\0' "${files[@]}" | xargs -0 -n 32 -P "$jobs" clang-format -i
