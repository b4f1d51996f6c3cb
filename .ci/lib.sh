# shellcheck shell=bash
# What the CI checks (.ci/) share, on top of scripts/lib.sh, which this
# sources: their lines, the caption tests, and Debian systems in a folder.
# Source it from the project's root:
#   . .ci/lib.sh
# Nothing here runs on its own, and nothing changes the caller's options.
# shellcheck source=scripts/lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/../scripts/lib.sh"

# A check's lines begin with its name: CHECK_NAME, else its script's.
CHECK_NAME=${CHECK_NAME:-$(basename "$0" .sh)}
say() { echo "$CHECK_NAME: $*"; }
fail() { # what went wrong
  say "$*" >&2
  exit 1
}

# Runs a command with its output in the log; if it fails, shows the log's
# last lines and fails, saying what failed.
logged() { # log what-failed command [args...]
  "${@:3}" >"$1" 2>&1 || { tail -n 40 "$1" >&2; fail "$2"; }
}

# Builds the targets named with a sanitizer's flags, in a build folder of
# their own (RelWithDebInfo: reports name the lines), without benchmarks.
sanitized_build() { # folder flags target...
  bash scripts/deps.sh test
  cmake -S . -B "$1" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSONIVEX_BUILD_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="$2 -fno-omit-frame-pointer" -DCMAKE_EXE_LINKER_FLAGS="$2" >/dev/null
  cmake --build "$1" -j"$(nproc)" --target "${@:3}"
}

# Prints the gtest filter of the window tests that measure captions against
# the fonts at hand: those the build's ctest labels captions
# (tests/ui/CMakeLists.txt).
caption_tests() {
  local listing names
  listing=$(ctest --test-dir "$build" -N -L '^captions$' 2>&1) || { echo "$listing" >&2; fail "ctest could not list the caption tests"; }
  names=$(sed -n 's/^ *Test *#[0-9]*: //p' <<<"$listing" | paste -sd:)
  [ -n "$names" ] || fail "no test in $build has the label captions: build the tests first (scripts/build.sh)"
  echo "$names"
}

# --- Debian systems in a folder (.ci/minimal-debian.sh, .ci/debian13.sh) ---
# A check keeps its systems (debootstrap roots) under one folder of its own,
# mounts into them with system_mount, and removes the folder at exit with
# remove_systems. Root only.
SYSTEM_MOUNTS=()
SYSTEM_PIDS=()

# debootstrap's minbase of a Debian suite, its output in the log.
debootstrap_minbase() { # suite root mirror log
  say "debootstrap --variant=minbase $1 from $3"
  logged "$4" "debootstrap failed" debootstrap --variant=minbase "$1" "$2" "$3"
}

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
  # shellcheck disable=SC2034 # a name for the caller's array
  prefix=(chroot "$2" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "${@:3}")
}

# Installs the package in the system as a user would: apt with its
# defaults, recommends too; apt's output in the log.
system_install_package() { # root package.deb log
  local root=$1 name in_system
  name=$(basename "$2")
  cp "$2" "$root/tmp/"
  system_command in_system "$root"
  # shellcheck disable=SC2016 # expanded by the system's shell
  logged "$3" "apt could not install the package" "${in_system[@]}" \
    sh -c 'apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y "$1"' sh "/tmp/$name"
  say "apt-get install ./$name: $(grep -E '^[0-9]+ upgraded, [0-9]+ newly installed' "$3")"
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

# The installed program's window in the system, on an Xvfb of this machine
# (start_xvfb), with nowhere to play: the device check's box comes up over
# it and is closed with Return, as a user would; then the screen is saved
# as SHOT. Leaves Xvfb and the program running (in SYSTEM_PIDS); fails,
# saying why, if the window or its box does not show or the box does not
# close.
show_system_window() { # root shot log-folder
  local root=$1 shot=$2 logs=$3 program
  start_xvfb "$logs" || return 1
  SYSTEM_PIDS+=("$XVFB_PID")
  mkdir -p "$root/tmp/.X11-unix"
  system_mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
  cp "$XVFB_AUTH" "$root/tmp/Xauthority"
  install -d -m 700 "$root/run/user/0"
  system_command program "$root" DISPLAY="$XVFB_DISPLAY" XAUTHORITY=/tmp/Xauthority XDG_RUNTIME_DIR=/run/user/0 \
    PULSE_SERVER=unix:/nonexistent/sonivex/native
  "${program[@]}" /usr/bin/sonivex >"$logs/program.log" 2>&1 &
  SYSTEM_PIDS+=($!)
  on_screen() { DISPLAY=$XVFB_DISPLAY XAUTHORITY=$XVFB_AUTH "$@"; }
  sonivex_windows() { # count
    (($(on_screen xdotool search --onlyvisible --name "^Sonivex\.\.\.$" 2>/dev/null | grep -c '') == $1))
  }
  wait_until --alive "${SYSTEM_PIDS[-1]}" 30 sonivex_windows 2 ||
    { cat "$logs/program.log" >&2; echo "the window and its box did not show" >&2; return 1; }
  on_screen xdotool key Return
  wait_until --alive "${SYSTEM_PIDS[-1]}" 10 sonivex_windows 1 || { echo "the box did not close" >&2; return 1; }
  on_screen import -window root "$shot"
}
