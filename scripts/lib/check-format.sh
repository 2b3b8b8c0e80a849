#!/usr/bin/env bash
# Fails, naming the files, when a C++ file under src/, tests/, bench/ or fuzz/ is not formatted with
# the repository's .clang-format. Fix with: clang-format-14 -i <files>
set -euo pipefail
cd "$(dirname "$0")/../.."

formatter=clang-format-14
command -v "$formatter" >/dev/null || { echo "check-format: $formatter is not installed (scripts/setup installs it)" >&2; exit 1; }

# One formatter per core, each over a batch of files (a formatter's start costs more than a file
# does); it names each unformatted file in its messages. A batch that fails without naming one
# (an unreadable file) is checked again a file at a time.
mapfile -t unformatted < <(
  git ls-files -z --cached --others --exclude-standard -- \
    'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h' 'fuzz/*.cpp' 'fuzz/*.h' |
    xargs -0 -r -P "$(nproc)" -n 200 sh -c '
      messages=$("$0" --style=file --dry-run -Werror "$@" 2>&1 >/dev/null) && exit 0
      named=$(printf "%s\n" "$messages" | sed -n "s/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p")
      [ -n "$named" ] && printf "%s\n" "$named" && exit 0
      for file; do "$0" --style=file --dry-run -Werror "$file" >/dev/null 2>&1 || echo "$file"; done' "$formatter" |
    sort -u)

if [ ${#unformatted[@]} -gt 0 ]; then
  echo "check-format: these files are not formatted with .clang-format ($formatter -i <file> fixes them):" >&2
  printf '  %s\n' "${unformatted[@]}" >&2
  exit 1
fi
echo "check-format: every C++ file is formatted"
