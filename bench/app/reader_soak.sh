#!/usr/bin/env bash
# A soak of the real reader: runs a built wendrel under its own virtual display for many cycles of what a
# user does, and follows the main process's memory from cycle to cycle, so that a leak of a fraction of
# a megabyte a cycle shows.
#
#   bash bench/app/reader_soak.sh BINARY [MODE] [CYCLES]
#
#   BINARY  a built wendrel (build/app/wendrel); the files it ships beside it are copied with it
#   MODE    clicks: three feed clicks in the tree, then an article opened in a tab and closed again
#           polls:  a poll of every feed, started with the Update menu's shortcut (Alt+U) and waited for
#           both:   a click cycle and a poll each cycle (the default)
#   CYCLES  how many cycles are measured (default 300)
#
# Environment: SOAK_FEEDS (feeds served, default 150), SOAK_FRESH (new items in each fetch of a feed,
# default 0: the same items every time), SOAK_WARMUP (cycles run before the first sample, default 5),
# SOAK_CSV (the samples' file, default ./reader_soak_MODE.csv), SOAK_USER (who runs the reader when this
# script runs as root, default cloudsdk), SOAK_KEEP=1 (keep the scratch folder, for its logs).
#
# What it does: makes a scratch folder with a copy of the program, a feed list of the loopback site's
# feeds (reader_soak_feeds.py, in categories of 25) and settings that keep the reader quiet (no
# automatic poll, a fixed window place); starts Xvfb on a free display and the reader on it as a normal
# user (the web engine refuses root; as root the reader runs as SOAK_USER); polls once, opens the first
# category, runs the warm-up cycles and then the measured ones. Every step waits for its evidence: a
# feed's page asks the site for its pictures, an article tab asks for its page, a closed tab leaves the
# tab bar empty (reader_soak_screen.py), a poll asks for feeds and at its end replaces the feed list and
# hides its progress bar (a poll that fetched fewer than every feed is reported, and the reader's error
# log is left beside the CSV).
# No window manager is needed: the reader places its window where its settings say.
#
# After the warm-up and after every cycle it samples the main process: VmRSS and RssAnon from
# /proc/PID/status, Private_Dirty from /proc/PID/smaps_rollup, and the web engine's processes under it
# (summed VmRSS) for comparison, in kB, into the CSV. At the end it prints the first and last VmRSS and
# the growth over the second half of the cycles, both from a least-squares line and as the difference
# between the means of the first and last tenth of that half, with the range of that half's samples, in MB.
# Within a cycle the main process swings by tens of MB, so one sample says little; the line over the
# second half's samples is the figure to read.
#
# The clicks land on fixed places of the 1280x1024 screen, measured for the reader's default fonts and
# style; when a step finds no evidence the script stops, says which step, and leaves a screenshot
# beside the CSV when ImageMagick's import is installed. It ends every process it started (Xvfb, the
# site, the reader and its web engine processes) on any exit, Ctrl-C included, and no other.
set -euo pipefail

usage() {
  echo "usage: $0 BINARY [clicks|polls|both] [CYCLES]" >&2
  exit 2
}
if [ $# -lt 1 ] || [ $# -gt 3 ]; then usage; fi
binary=$(realpath "$1")
mode=${2:-both}
cycles=${3:-300}
case "$mode" in clicks | polls | both) ;; *) usage ;; esac
[[ "$cycles" =~ ^[1-9][0-9]*$ ]] || usage
feeds=${SOAK_FEEDS:-150}
fresh=${SOAK_FRESH:-0}
warmup=${SOAK_WARMUP:-5}
csv=$(realpath -m "${SOAK_CSV:-reader_soak_$mode.csv}")
here=$(cd "$(dirname "$0")" && pwd)

fail() {
  echo "reader_soak: $*" >&2
  exit 1
}
[ -x "$binary" ] || fail "$binary is not a program"
if ! [[ "$feeds" =~ ^[0-9]+$ ]] || [ "$feeds" -lt 3 ]; then fail "SOAK_FEEDS must be 3 or more"; fi
for tool in Xvfb xdotool python3; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (bash scripts/setup installs Xvfb and xdotool)"
done
as_user=()
if [ "$(id -u)" = 0 ]; then
  soak_user=${SOAK_USER:-cloudsdk}
  id "$soak_user" >/dev/null 2>&1 || fail "no user $soak_user to run the reader as (set SOAK_USER)"
  as_user=(runuser -u "$soak_user" --)
else
  soak_user=$(id -un)
fi

# Screen places, in pixels, of the window that the settings below put at 0,0 (no window manager, so no
# frame): the tree's rows, the first headline of a feed's page, the close button of the tab it opens
# (every title has one shape, so the tab has one width), a stretch of that tab that is bare bar once the
# tab has gone, and a stretch of the status bar that is bare but for the poll's progress bar (or a
# page's loading bar) at its right end.
readonly screen_size=1280x1024
readonly tree_x=90 tree_first_row_y=75 tree_row_height=18 category_expander_x=10
readonly headline_x=364 headline_y=186
readonly tab_close_x=603 tab_close_y=88
readonly tab_bar_probe=(470 78 120 20)
readonly status_bar_probe=(1165 1001 80 10)
readonly feeds_per_category=25 # as the site files them
readonly step_timeout=20 poll_timeout=300

rm -f "${csv%.csv}-errors.log" "${csv%.csv}-failure.png" # of an earlier run
work=$(mktemp -d /tmp/reader-soak.XXXXXX)
chmod 755 "$work"
xvfb_pid='' site_pid='' launcher_pid='' reader_pid=''
short_polls=0

# The reader's web engine processes: every process below it.
descendants() {
  ps -e -o pid=,ppid= | awk -v root="$1" '
    { parent[$1] = $2 }
    END {
      found[root] = 1
      do {
        more = 0
        for (p in parent) if (!(p in found) && (parent[p] in found)) { found[p] = 1; more = 1 }
      } while (more)
      for (p in found) if (p != root) print p
    }'
}

stop() { # pid: TERM, a grace of 15 seconds, then KILL
  kill -TERM "$1" 2>/dev/null || return 0
  for _ in $(seq 150); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.1; done
  kill -KILL "$1" 2>/dev/null || true
}

cleanup() {
  local status=$?
  trap - EXIT INT TERM
  if [ -n "$reader_pid" ] && kill -0 "$reader_pid" 2>/dev/null; then
    local engine
    engine=$(descendants "$reader_pid")
    stop "$reader_pid"
    sleep 1
    for pid in $engine; do kill -KILL "$pid" 2>/dev/null || true; done
  fi
  for pid in $launcher_pid $site_pid $xvfb_pid; do
    stop "$pid"
    wait "$pid" 2>/dev/null || true
  done
  if [ -s "$work/app/wendrel.error.log" ]; then
    cp "$work/app/wendrel.error.log" "${csv%.csv}-errors.log"
    echo "reader_soak: the reader logged errors: ${csv%.csv}-errors.log" >&2
  fi
  if [ "${SOAK_KEEP:-0}" = 1 ]; then echo "reader_soak: the scratch folder stays: $work" >&2; else rm -rf "$work"; fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Stops with a screenshot, when one can be taken, beside the CSV.
step_failed() {
  local shot="${csv%.csv}-failure.png"
  if command -v import >/dev/null && import -window root "$shot" 2>/dev/null; then
    fail "$* (screen: $shot)"
  fi
  fail "$*"
}

# ---- the program, its settings and the site
mkdir -p "$work/app" "$work/home" "$work/run" "$work/site"
cp "$binary" "$work/app/wendrel"
for shipped in WendrelIcon.gif WendrelLogo.gif pod.gif wendrel.xsl wendrel.start.xml topics.start.xml help.html; do
  if [ -e "$(dirname "$binary")/$shipped" ]; then cp "$(dirname "$binary")/$shipped" "$work/app/"; fi
done
cat >"$work/app/wendrel.ini" <<'EOF'
[Form]
Max=0
Left=0
Top=0
Width=1280
Height=1000
NavWidth=260
FeedHeight=760
TopicHeight=120
[Articles]
OnStartup=0
Auto=0
[Browser]
NoPop=1
Multiple=0
[Ticker]
DisplayOnStartup=0
EOF
python3 "$here/reader_soak_feeds.py" --feeds "$feeds" --fresh "$fresh" --list "$work/app/wendrel.xml" \
  --counts "$work/site/counts" --ready "$work/site/port" >"$work/site/log" 2>&1 &
site_pid=$!
for _ in $(seq 100); do [ -s "$work/site/port" ] && break; sleep 0.1; done
[ -s "$work/site/port" ] || fail "the feed site did not start: $(cat "$work/site/log")"
[ ${#as_user[@]} -eq 0 ] || chown -R "$soak_user" "$work/app" "$work/home" "$work/run"
chmod 700 "$work/run"

Xvfb -displayfd 3 -screen 0 "${screen_size}x24" -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
DISPLAY=":$(tr -d '\n' <"$work/display")"
export DISPLAY

# ---- the reader, as a user's desktop would start it: a clean environment with a home of its own
"${as_user[@]}" env -i PATH=/usr/local/bin:/usr/bin:/bin HOME="$work/home" XDG_RUNTIME_DIR="$work/run" \
  DISPLAY="$DISPLAY" LANG=C.UTF-8 QT_QPA_PLATFORM=xcb \
  sh -c 'echo $$ >"$1"; exec "$2"' sh "$work/run/reader.pid" "$work/app/wendrel" >"$work/reader.log" 2>&1 &
launcher_pid=$!
for _ in $(seq 100); do [ -s "$work/run/reader.pid" ] && break; sleep 0.1; done
[ -s "$work/run/reader.pid" ] || fail "the reader did not start: $(cat "$work/reader.log")"
reader_pid=$(cat "$work/run/reader.pid")
window=''
for _ in $(seq 300); do
  window=$(xdotool search --onlyvisible --pid "$reader_pid" 2>/dev/null | head -1 || true)
  [ -n "$window" ] && break
  kill -0 "$reader_pid" 2>/dev/null || fail "the reader ended at its start: $(cat "$work/reader.log")"
  sleep 0.1
done
[ -n "$window" ] || fail "the reader shows no window"
sleep 2 # the feed list page

# ---- evidence
counts() { cat "$work/site/counts"; } # "feeds articles pictures" served so far
count_of() { counts | awk -v field="$1" '{ print $field }'; }

# Waits until the site has served nothing for a moment: a page's pictures are all in.
wait_quiet() {
  local before now
  before=$(counts)
  for _ in $(seq 50); do
    sleep 0.3
    now=$(counts)
    [ "$now" = "$before" ] && return 0
    before=$now
  done
}

# wait_for SECONDS WHAT COMMAND...: polls the command until it succeeds, else stops saying WHAT.
wait_for() {
  local seconds=$1 what=$2
  shift 2
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    kill -0 "$reader_pid" 2>/dev/null || fail "the reader ended while waiting for $what: $(tail -5 "$work/reader.log")"
    [ $SECONDS -lt $deadline ] || step_failed "no sign of $what within $seconds s"
    sleep 0.05
  done
}
count_above() { [ "$(count_of "$1")" -gt "$2" ]; }
tab_bar_bare() { python3 "$here/reader_soak_screen.py" "${tab_bar_probe[@]}"; }
# A poll that stored feeds replaces the feed list at its end; then the window hides the progress bar and
# has its caption back.
poll_ended() {
  [ "$(stat -c %i "$work/app/wendrel.xml")" != "$1" ] && [ "$(xdotool getwindowname "$window")" = "Wendrel " ] &&
    python3 "$here/reader_soak_screen.py" "${status_bar_probe[@]}"
}

click_at() { xdotool mousemove "$1" "$2" click 1; }

# ---- the user's steps
click_feed() { # the feed's place in the open first category
  local pictures
  pictures=$(count_of 3)
  click_at "$tree_x" $((tree_first_row_y + tree_row_height * ($1 + 1)))
  wait_for "$step_timeout" "the page of feed $1 (its pictures)" count_above 3 "$pictures"
  wait_quiet
}

open_and_close_article() {
  local articles
  articles=$(count_of 2)
  click_at "$headline_x" "$headline_y"
  wait_for "$step_timeout" "an article tab (its page asked for)" count_above 2 "$articles"
  wait_quiet
  tab_bar_bare && step_failed "the article tab is not in the tab bar"
  click_at "$tab_close_x" "$tab_close_y"
  wait_for "$step_timeout" "the article tab closing" tab_bar_bare
}

click_cycle() {
  local shown=$((feeds < feeds_per_category ? feeds : feeds_per_category))
  local step
  for step in 0 1 2; do click_feed $(((3 * $1 + step) % shown)); done
  open_and_close_article
}

poll_cycle() {
  local before list fetched
  before=$(count_of 1)
  list=$(stat -c %i "$work/app/wendrel.xml")
  xdotool windowfocus --sync "$window" key alt+u
  wait_for "$step_timeout" "a poll starting (feeds asked for)" count_above 1 "$before"
  wait_for "$poll_timeout" "a poll ending" poll_ended "$list"
  fetched=$(($(count_of 1) - before))
  if [ "$fetched" -lt "$feeds" ]; then
    echo "reader_soak: a poll fetched $fetched of $feeds feeds (the reader's error log says why)" >&2
    short_polls=$((short_polls + 1))
  fi
}

cycle() {
  case "$mode" in
    clicks) click_cycle "$1" ;;
    polls) poll_cycle ;;
    both) click_cycle "$1" && poll_cycle ;;
  esac
}

# ---- samples
sample() { # cycle
  local status rss anon dirty engine
  status=$(cat "/proc/$reader_pid/status")
  rss=$(awk '/^VmRSS:/ { print $2 }' <<<"$status")
  anon=$(awk '/^RssAnon:/ { print $2 }' <<<"$status")
  dirty=$(awk '/^Private_Dirty:/ { print $2 }' "/proc/$reader_pid/smaps_rollup")
  # A process that has just ended has no status, or one without VmRSS.
  engine=$(for pid in $(descendants "$reader_pid"); do cat "/proc/$pid/status" 2>/dev/null || true; done |
    awk '/^VmRSS:/ { total += $2 } END { print total + 0 }')
  echo "$1,$((SECONDS - started)),$rss,$anon,$dirty,$engine" >>"$csv"
}

echo "reader_soak: $mode, $cycles cycles after $warmup of warm-up, $feeds feeds; reader pid $reader_pid" \
  "as $soak_user on $DISPLAY; samples in $csv"
warm_started=$SECONDS
poll_cycle # every feed stored, so that a click shows its page at once
click_at "$category_expander_x" "$tree_first_row_y"
sleep 0.5
for ((c = 1; c <= warmup; c++)); do cycle "$c"; done
echo "reader_soak: warm-up done in $((SECONDS - warm_started)) s"

echo "cycle,seconds,vmrss_kb,rss_anon_kb,private_dirty_kb,web_engine_kb" >"$csv"
started=$SECONDS
sample 0
for ((c = 1; c <= cycles; c++)); do
  cycle $((warmup + c))
  sample "$c"
  if ((c % 10 == 0 || c == cycles)); then
    awk -F, -v c="$c" -v n="$cycles" 'NR == 2 { first = $3 } END {
      printf "reader_soak: cycle %d/%d: VmRSS %.1f MB (%+.1f MB since the start), %d s\n", c, n, $3 / 1024,
        ($3 - first) / 1024, $2 }' "$csv"
  fi
done

# ---- the summary: growth over the second half, by a least-squares line and by the means of its tenths
awk -F, -v mode="$mode" -v wall=$((SECONDS - started)) '
  BEGIN { n = 0 }
  NR > 1 { cycle[n] = $1; rss[n] = $3 / 1024; anon[n] = $4 / 1024; dirty[n] = $5 / 1024; engine[n] = $6 / 1024; n++ }
  function report(name, values, from,   i, count, sx, sy, sxx, sxy, slope, tenth, head, tail, low, high) {
    count = n - from
    low = high = values[from]
    for (i = from; i < n; i++) {
      sx += cycle[i]; sy += values[i]; sxx += cycle[i] ^ 2; sxy += cycle[i] * values[i]
      if (values[i] < low) low = values[i]
      if (values[i] > high) high = values[i]
    }
    slope = count > 1 ? (count * sxy - sx * sy) / (count * sxx - sx ^ 2) : 0
    tenth = int(count / 10); if (tenth < 1) tenth = 1
    for (i = 0; i < tenth; i++) { head += values[from + i]; tail += values[n - 1 - i] }
    printf "  %-14s %8.1f %8.1f %+10.1f %+10.3f %+10.1f %8.1f %8.1f\n", name, values[0], values[n - 1],
      slope * (cycle[n - 1] - cycle[from]), slope, (tail - head) / tenth, low, high
  }
  END {
    last = n - 1; from = int(last / 2)
    printf "reader_soak: %s, %d cycles in %d min %d s (%.1f s a cycle); the second half is cycles %d to %d\n", mode,
      last, wall / 60, wall % 60, wall / last, cycle[from], cycle[last]
    printf "  %-14s %8s %8s %10s %10s %10s %8s %8s\n", "(MB)", "start", "end", "half:line", "per cycle", "by tenths",
      "low", "high"
    report("VmRSS", rss, from)
    report("RssAnon", anon, from)
    report("Private_Dirty", dirty, from)
    report("web engine", engine, from)
    print "  half:line: the growth over the second half by a least-squares line, per cycle: its slope; by tenths:"
    print "  the mean of the last tenth of that half less the mean of its first; low, high: the range of its samples."
  }' "$csv"
if [ "$short_polls" -gt 0 ]; then echo "reader_soak: $short_polls polls did not fetch every feed"; fi
