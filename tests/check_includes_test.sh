#!/usr/bin/env bash
# scripts/check-includes on a copy of the sources: the copy passes as it is, and each include planted against
# the map of rooms, the Qt rule or a private header makes it fail and name the planted file.
#   tests/check_includes_test.sh
set -euo pipefail
source_root="$(cd "$(dirname "$0")/.." && pwd)"
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT

cd "$source_root"
git ls-files -co --exclude-standard -- platform xml net xslt output app tests bench fuzz scripts/check-includes |
  tar -cf - -T - | tar -xf - -C "$copy"

if ! output=$(bash "$copy/scripts/check-includes" 2>&1); then
  printf 'FAIL: the sources as they are do not pass:\n%s\n' "$output"
  exit 1
fi

# file to plant | include planted in it
probes=(
  'app/feed/probe.cpp|#include "app/ui/main_window.h"'
  'app/store/probe.cpp|#include "app/poll/poll_cycle.h"'
  'app/poll/probe.cpp|#include "app/browse/link_rules.h"'
  'app/widgets/probe.cpp|#include "app/ui/main_window.h"'
  'xml/probe.cpp|#include <QString>'
  'app/browse/probe.cpp|#include <qtextstream.h>'
  'tests/app/store/probe.cpp|#include <QTest>'
  'tests/app/store/probe.cpp|#include "tests/app/ui/reader_fixture.h"'
  'net/probe.cpp|#include "xml/node.h"'
  'app/ui/probe.cpp|#include "xml/parser_run_detail.h"'
)
failed=0
for probe in "${probes[@]}"; do
  file=${probe%%|*}
  include=${probe#*|}
  printf '%s\n' "$include" >"$copy/$file"
  if output=$(bash "$copy/scripts/check-includes" 2>&1) || [[ "$output" != *"$file:1 "* ]]; then
    printf 'FAIL: %s in %s passed or went unnamed:\n%s\n' "$include" "$file" "$output"
    failed=1
  fi
  rm "$copy/$file"
done
[ "$failed" = 0 ] && echo "check-includes refuses all ${#probes[@]} planted includes"
exit $failed
