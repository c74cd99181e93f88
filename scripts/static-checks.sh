#!/usr/bin/env bash
# clang-tidy (the checks in .clang-tidy) and cppcheck over the project's own
# sources. Any finding fails the run. Needs a configured and built tree
# (default build/) for its compile commands and generated moc files.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

mapfile -t dirs < <(for d in reset ui cli tests bench; do [ -d "$d" ] && echo "$d"; done)
mapfile -t sources < <(find "${dirs[@]}" -name '*.cpp' | sort)
mapfile -t includes < <(find "${dirs[@]}" -name '*.h' -printf '-I%h\n' | sort -u)

echo "clang-tidy: ${#sources[@]} files"
run-clang-tidy -quiet -p "$build" "${sources[@]/#/$PWD/}" >"$build/clang-tidy.log" 2>&1 || {
  grep -E 'error:|warning:' "$build/clang-tidy.log" | sort -u
  echo "clang-tidy found problems; full log in $build/clang-tidy.log"
  exit 1
}

echo "cppcheck: ${#sources[@]} files"
cppcheck --quiet --error-exitcode=1 --std=c++20 --language=c++ \
  --enable=warning,style,performance,portability --suppress=missingIncludeSystem \
  "${includes[@]}" "${sources[@]}"
echo "static checks: clean"
