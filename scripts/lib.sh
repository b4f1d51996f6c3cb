# shellcheck shell=bash
# Shell helpers shared by the project's scripts (scripts/, tests/, bench/,
# .ci/; the CI checks' own are in .ci/lib.sh); source it:
#   . "$(dirname "$0")/lib.sh"
# Nothing here runs on its own, and nothing changes the caller's options.

# The build folder, absolute: SONIVEX_BUILD_DIR (a relative one is taken from
# the project's root, where the scripts run), else build there.
# shellcheck disable=SC2034 # read by the scripts that source this
build=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && realpath -m "${SONIVEX_BUILD_DIR:-build}")

# Prints the median of the numbers on stdin, one a line.
median() {
  sort -n | awk '{ v[NR] = $1 } END { if (NR) print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# Prints a / b with two decimals, or "?" when b is not above 0.
ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "?" }'
}

# Runs a command every 50 ms until it succeeds (0), or fails (1) when the
# seconds run out or, with --alive, as soon as the process that should make
# it succeed has ended.
wait_until() { # [--alive pid] seconds command [args...]
  local pid="" poll_seconds=0.05
  if [ "$1" = --alive ]; then
    pid=$2
    shift 2
  fi
  local deadline=$((SECONDS + $1))
  shift
  until "$@" >/dev/null 2>&1; do
    ((SECONDS < deadline)) || return 1
    [ -z "$pid" ] || kill -0 "$pid" 2>/dev/null || return 1
    sleep "$poll_seconds"
  done
}

# Stops the processes given by id, only those: TERM, and KILL for any still
# there after five seconds. Waits for them when they are this shell's
# children, so no zombie outlives the caller.
stop_pids() { # pid...
  local pid alive
  # A stopped process (a test that hangs a server) takes TERM only once it runs.
  for pid in "$@"; do kill -TERM "$pid" 2>/dev/null || true; kill -CONT "$pid" 2>/dev/null || true; done
  for _ in $(seq 1 100); do
    alive=0
    for pid in "$@"; do kill -0 "$pid" 2>/dev/null && alive=1; done
    ((alive)) || break
    sleep 0.05
  done
  for pid in "$@"; do
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
}

# Runs a command as a child in the background and waits for it, so that a
# TERM or INT reaches the caller's trap at once (a shell waiting for a
# foreground child runs traps only after it ends); stdin is passed on, as a
# foreground command would have it. CHILD_PID names the child meanwhile, for
# that trap to stop. Returns the command's status.
run_child() { # command [args...]
  local status=0
  "$@" <&0 &
  CHILD_PID=$!
  wait "$CHILD_PID" || status=$?
  CHILD_PID=""
  return "$status"
}

# --- Timed steps ---------------------------------------------------------
# A run in named steps: step prints a heading, runs the command and keeps
# its time and whether it failed; steps_report prints each step's time, a
# step still running (one that the caller's errexit ended) as failed.
# STEPS_FAILED names the failed steps, for a run that goes on after one:
#   step "the tests" ctest ... || true
STEP_TIMES=()
STEPS_FAILED=()
STEP_NAME=""
step() { # name command [args...]
  STEP_NAME=$1
  STEP_STARTED=$SECONDS
  echo "== $1"
  "${@:2}"
  local status=$? outcome=""
  ((status == 0)) || { outcome=" (failed)"; STEPS_FAILED+=("$STEP_NAME"); }
  STEP_TIMES+=("$(printf '%6d s  %s%s' $((SECONDS - STEP_STARTED)) "$STEP_NAME" "$outcome")")
  STEP_NAME=""
  return "$status"
}

steps_report() {
  if ((${#STEP_TIMES[@]})); then printf '%s\n' "${STEP_TIMES[@]}"; fi
  if [ -n "$STEP_NAME" ]; then printf '%6d s  %s (failed)\n' $((SECONDS - STEP_STARTED)) "$STEP_NAME"; fi
}

# --- Xvfb ----------------------------------------------------------------
# Starts Xvfb in the background on a display of its own, for the caller to
# stop (stop_pids "$XVFB_PID"). Xvfb picks a free display number itself
# (-displayfd) and writes it only once it accepts connections, so runs in
# parallel never share a number and no client comes too early. -noreset: by
# default the server resets when its last client leaves and drops any
# client then still in its connection setup; at-spi-bus-launcher's brief
# connection at start did that to the program under load ("could not
# connect to display"), and the last xdotool of a wait would do it to a
# program still connecting. A reset also clears the root window's
# AT_SPI_BUS, which names the accessibility bus.
# Sets XVFB_PID, XVFB_DISPLAY (:N) and XVFB_AUTH, the cookie file a client
# needs as its XAUTHORITY; fails, showing Xvfb's log, if it does not start.
# The screen is 800x600x24 unless SONIVEX_XVFB_SCREEN names another (a
# picture of a dialog taller than that).
start_xvfb() { # folder (for the cookie file and the log)
  # Long enough for a loaded two-core machine; a healthy start takes well
  # under a second.
  local dir=$1 start_timeout=20 cookie ready number
  XVFB_AUTH=$dir/Xauthority
  : >"$XVFB_AUTH" # so xauth does not warn that it makes the file
  cookie=$(mcookie)
  # The server takes every cookie in its file, whatever display an entry
  # names; the clients look theirs up by the number, added once it is known.
  XAUTHORITY=$XVFB_AUTH xauth -q add :0 . "$cookie"
  exec {ready}< <(exec Xvfb -displayfd 3 -noreset -nolisten tcp -auth "$XVFB_AUTH" \
    -screen 0 "${SONIVEX_XVFB_SCREEN:-800x600x24}" 3>&1 >"$dir/xvfb.log" 2>&1)
  XVFB_PID=$!
  if ! read -r -t "$start_timeout" number <&"$ready"; then
    exec {ready}<&-
    echo "Xvfb did not start; its log:" >&2
    cat "$dir/xvfb.log" >&2
    return 1
  fi
  exec {ready}<&-
  XAUTHORITY=$XVFB_AUTH xauth -q add ":$number" . "$cookie"
  XVFB_DISPLAY=:$number
}

# Runs the calling script again on an Xvfb display of its own (start_xvfb),
# unless it already runs on one (the variable named first is the marker).
# Returns only in the inner run; the outer one stops the display and exits
# with the inner one's status.
#   rerun_in_xvfb SONIVEX_E2E_IN_XVFB "$0" "$@"
rerun_in_xvfb() { # marker script [args...]
  local marker=$1 status=0
  shift
  [ "${!marker:-}" = 1 ] && [ -n "${DISPLAY:-}" ] && return 0
  export "$marker=1"
  xvfb_dir=$(mktemp -d "${TMPDIR:-/tmp}/sonivex-xvfb-XXXXXX")
  XVFB_PID=""
  CHILD_PID=""
  trap 'stop_pids $CHILD_PID $XVFB_PID; rm -rf "$xvfb_dir"' EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  start_xvfb "$xvfb_dir" || exit 1
  export DISPLAY=$XVFB_DISPLAY XAUTHORITY=$XVFB_AUTH
  run_child "$@" || status=$?
  exit "$status"
}

# --- Debian packages ---------------------------------------------------------
# SONIVEX_DPKG_ADMINDIR points the package queries and apt's simulation at
# another dpkg database (a copy of /var/lib/dpkg with a status file edited to
# stand for another machine), to check the install policy without installing.

# Prints those of the named packages that are not installed, one a line.
missing_packages() { # package...
  local admindir=${SONIVEX_DPKG_ADMINDIR:-/var/lib/dpkg} installed
  installed=$(dpkg-query --admindir="$admindir" -W -f='${Package} ${db:Status-Abbrev}\n' "$@" 2>/dev/null |
    awk '$2 == "ii" { print $1 }' || true)
  local p
  for p in "$@"; do
    grep -qx -- "$p" <<<"$installed" || echo "$p"
  done
}

package_installed() { # package
  [ -z "$(missing_packages "$1")" ]
}

# Runs a command as root: through sudo unless this already is root.
as_root() { # command [args...]
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  else
    sudo "$@"
  fi
}

# apt-get as root, with apt's state from SONIVEX_DPKG_ADMINDIR when set.
apt_get() { # apt-get arguments...
  local opts=()
  # An absolute path: apt reads a relative one under its own state folder.
  [ -n "${SONIVEX_DPKG_ADMINDIR:-}" ] && opts=(-o "Dir::State::status=$(realpath "$SONIVEX_DPKG_ADMINDIR")/status")
  as_root env DEBIAN_FRONTEND=noninteractive apt-get "${opts[@]}" "$@"
}

# Installs those of the named packages that are missing, and nothing that
# makes apt remove a package: apt's simulation is read first and the install
# refused, naming what would go; --no-remove guards the real install too.
# With --dry-run it only prints what it would install and apt's simulation.
apt_install_missing() { # [--dry-run] package...
  local dry=0
  [ "${1:-}" = --dry-run ] && { dry=1; shift; }
  local missing
  mapfile -t missing < <(missing_packages "$@")
  ((${#missing[@]})) || return 0
  if ((dry)); then
    echo "would install: ${missing[*]}"
  else
    apt_get update -qq
  fi
  local simulation removals
  simulation=$(apt_get -s install --no-install-recommends "${missing[@]}" 2>&1) || {
    echo "$simulation" >&2
    echo "apt cannot install: ${missing[*]}" >&2
    return 1
  }
  removals=$(awk '$1 == "Remv" { print $2 }' <<<"$simulation" | tr '\n' ' ')
  if [ -n "$removals" ]; then
    echo "refusing to install ${missing[*]}: apt would remove ${removals% }" >&2
    return 1
  fi
  if ((dry)); then
    awk '$1 == "Inst" { n++; names = names " " $2 } END { printf "apt simulation: %d to install, 0 to remove:%s\n", n, names }' <<<"$simulation"
    return 0
  fi
  apt_get install -y -qq --no-install-recommends --no-remove "${missing[@]}"
}

# --- A script run inside a private test server (which servers: tests/servers/test_servers.sh)
# Runs the calling script again inside a private test server of its own
# (tests/servers/with-test-server.sh), unless this is that run (the variable named
# first is the marker). With --build the target is built first
# (scripts/build.sh), in the outer run only, so no build shares the server's
# time. Returns only in the inner run.
#   rerun_with_test_server SONIVEX_SOAK_IN_SERVER --build soak_driver pulseaudio -- "$0" "$@"
rerun_with_test_server() { # marker [--build target] server [options] -- script [args...]
  local marker=$1
  shift
  [ "${!marker:-}" = 1 ] && return 0
  if [ "$1" = --build ]; then
    bash "$(dirname "${BASH_SOURCE[0]}")/build.sh" "$2" >/dev/null
    shift 2
  fi
  export "$marker=1"
  exec "$(dirname "${BASH_SOURCE[0]}")/../tests/servers/with-test-server.sh" "$@"
}
