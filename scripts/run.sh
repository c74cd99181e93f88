#!/usr/bin/env bash
# Installs what is missing, builds the program, creates a demo database in the
# folder "database" beside the executable on first use, and starts the
# program. Local databases are opened by embedded Firebird: no server needed.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run.sh: no display (DISPLAY and WAYLAND_DISPLAY are unset): run it from a desktop session, over 'ssh -X', or on a virtual display with 'xvfb-run scripts/run.sh'." >&2
  exit 1
fi

scripts/install-deps.sh run
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)" --target SetGenerator

# shellcheck source=scripts/embedded-firebird.sh
source scripts/embedded-firebird.sh
demo=build/ui/database/demo.fdb
[ -e "$demo" ] || scripts/make-demo-database.sh "$demo"
echo "Demo database: $PWD/$demo"
exec build/ui/SetGenerator
