# shellcheck shell=bash
# Shell helpers shared by the project's scripts (scripts/, tests/, bench/, .ci/); source it:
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

# Runs the calling script again on an Xvfb display of its own, unless it
# already runs on one (the variable named first is the marker). Returns only
# in the inner run; the outer one stops the display and exits with the inner
# one's status.
#   rerun_in_xvfb SONIVEX_E2E_IN_XVFB "$0" "$@"
# Xvfb picks a free display number itself (-displayfd) and writes it only
# once it accepts connections, so runs in parallel never share a number and
# no client comes too early. -noreset: by default the server resets when its
# last client leaves and drops any client then still in its connection
# setup; at-spi-bus-launcher's brief connection at start did that to the
# program under load ("could not connect to display"). A reset also clears
# the root window's AT_SPI_BUS, which names the accessibility bus.
rerun_in_xvfb() { # marker script [args...]
  local marker=$1
  shift
  [ "${!marker:-}" = 1 ] && [ -n "${DISPLAY:-}" ] && return 0
  export "$marker=1"
  # Long enough for a loaded two-core machine; a healthy start takes well
  # under a second.
  local start_timeout=20 cookie display ready status=0
  xvfb_dir=$(mktemp -d "${TMPDIR:-/tmp}/sonivex-xvfb-XXXXXX")
  xvfb_pid=""
  xvfb_command_pid=""
  trap 'stop_pids $xvfb_command_pid $xvfb_pid; rm -rf "$xvfb_dir"' EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  export XAUTHORITY=$xvfb_dir/Xauthority
  : >"$XAUTHORITY" # so xauth does not warn that it makes the file
  cookie=$(mcookie)
  # The server takes every cookie in its file, whatever display an entry
  # names; the clients look theirs up by the number, added once it is known.
  xauth -q add :0 . "$cookie"
  exec {ready}< <(exec Xvfb -displayfd 3 -noreset -nolisten tcp -auth "$XAUTHORITY" \
    -screen 0 800x600x24 3>&1 >"$xvfb_dir/xvfb.log" 2>&1)
  xvfb_pid=$!
  if ! read -r -t "$start_timeout" display <&"$ready"; then
    echo "Xvfb did not start; its log:" >&2
    cat "$xvfb_dir/xvfb.log" >&2
    exit 1
  fi
  exec {ready}<&-
  xauth -q add ":$display" . "$cookie"
  export DISPLAY=:$display
  # In the background so a TERM or INT reaches the trap at once; stdin is
  # passed on, as a foreground command would have it.
  "$@" <&0 &
  xvfb_command_pid=$!
  wait "$xvfb_command_pid" || status=$?
  xvfb_command_pid=""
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

# --- Debian systems in a folder, for the CI checks (.ci/minimal-debian.sh, .ci/debian13.sh)
# A check keeps its systems (debootstrap roots) under one folder of its own,
# mounts into them with system_mount, and removes the folder at exit with
# remove_systems. Root only.
SYSTEM_MOUNTS=()
SYSTEM_PIDS=()

system_mount() { # mount arguments... target
  mount "$@"
  SYSTEM_MOUNTS+=("${!#}")
}

# /proc, a read-only /sys, and a /dev of the system's own: the plain
# character devices, its own pseudo-terminals and shared memory, and none of
# the machine's sound cards, cameras or disks.
system_mount_basics() { # root
  local root=$1 node
  system_mount -t proc proc "$root/proc"
  system_mount -t sysfs -o ro,nosuid,nodev,noexec sysfs "$root/sys"
  system_mount -t tmpfs -o mode=755,nosuid dev "$root/dev"
  for node in null zero full random urandom tty; do
    touch "$root/dev/$node"
    system_mount --bind "/dev/$node" "$root/dev/$node"
  done
  mkdir "$root/dev/pts" "$root/dev/shm"
  system_mount -t devpts -o newinstance,ptmxmode=0666,mode=620,gid=5 devpts "$root/dev/pts"
  system_mount -t tmpfs -o mode=1777,nosuid,nodev shm "$root/dev/shm"
  ln -s pts/ptmx "$root/dev/ptmx"
  ln -s /proc/self/fd "$root/dev/fd"
  ln -s /proc/self/fd/0 "$root/dev/stdin"
  ln -s /proc/self/fd/1 "$root/dev/stdout"
  ln -s /proc/self/fd/2 "$root/dev/stderr"
}

# Sets the array named first to the command prefix that runs a command in
# the system with a clean environment, as a login would have it. An array,
# not a function, so that a command started in the background is itself $!.
#   system_command in_root "$root"; "${in_root[@]}" apt-get update
system_command() { # array-name root [VAR=value...]
  local -n prefix=$1
  prefix=(chroot "$2" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "${@:3}")
}

# Stops the processes in SYSTEM_PIDS, unmounts SYSTEM_MOUNTS newest first,
# and removes the folder, never with a recursive remove over a mount (/dev
# or /tmp/.X11-unix of this machine would go): fails instead, naming what is
# still mounted.
remove_systems() { # folder
  local work=$1 i
  ((${#SYSTEM_PIDS[@]})) && stop_pids "${SYSTEM_PIDS[@]}"
  for ((i = ${#SYSTEM_MOUNTS[@]} - 1; i >= 0; i--)); do
    umount "${SYSTEM_MOUNTS[i]}" 2>/dev/null || umount --lazy "${SYSTEM_MOUNTS[i]}" || true
  done
  if findmnt --list --noheadings -o TARGET | grep -q "^$work/"; then
    echo "still mounted under $work, not removed:" >&2
    findmnt --list --noheadings -o TARGET | grep "^$work/" >&2
    return 1
  fi
  rm -rf --one-file-system "$work"
}

# The installed program's window in the system, on an Xvfb of this machine,
# with nowhere to play: the device check's box comes up over it and is
# closed with Return, as a user would; then the screen is saved as SHOT.
# Leaves Xvfb and the program running (in SYSTEM_PIDS); fails, saying why,
# if the window or its box does not show or the box does not close.
show_system_window() { # root shot log-folder
  local root=$1 shot=$2 logs=$3 display program
  Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$logs/display" >"$logs/xvfb.log" 2>&1 &
  SYSTEM_PIDS+=($!)
  wait_until --alive "${SYSTEM_PIDS[-1]}" 20 test -s "$logs/display" || { echo "Xvfb did not start" >&2; return 1; }
  display=:$(cat "$logs/display")
  mkdir -p "$root/tmp/.X11-unix"
  system_mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
  install -d -m 700 "$root/run/user/0"
  system_command program "$root" DISPLAY="$display" XDG_RUNTIME_DIR=/run/user/0 PULSE_SERVER=unix:/nonexistent/sonivex/native
  "${program[@]}" /usr/bin/sonivex >"$logs/program.log" 2>&1 &
  SYSTEM_PIDS+=($!)
  sonivex_windows() { # count
    (($(DISPLAY=$display xdotool search --onlyvisible --name "^Sonivex\.\.\.$" 2>/dev/null | grep -c '') == $1))
  }
  wait_until --alive "${SYSTEM_PIDS[-1]}" 30 sonivex_windows 2 ||
    { cat "$logs/program.log" >&2; echo "the window and its box did not show" >&2; return 1; }
  DISPLAY=$display xdotool key Return
  wait_until --alive "${SYSTEM_PIDS[-1]}" 10 sonivex_windows 1 || { echo "the box did not close" >&2; return 1; }
  DISPLAY=$display import -window root "$shot"
}
