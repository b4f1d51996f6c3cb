# shellcheck shell=bash
# Which private test servers (with-test-server.sh beside this file) this
# machine's sound stack allows, what each needs, and runs on them. Source it
# after scripts/lib.sh (it reads the installed packages through
# package_installed), from the project's root:
#   . scripts/lib.sh
#   . tests/servers/test_servers.sh
# Nothing here runs on its own, and nothing changes the caller's options.

# Installing a sound server package enables it for every user's next login
# (its systemd user socket), and pulseaudio and pipewire-pulse both claim the
# same socket (pipewire-pulse.socket declares Conflicts=pulseaudio.socket;
# pipewire-audio and pipewire-alsa conflict with the pulseaudio package). So
# the tests use the kind of server the machine already has, and both kinds
# only on a machine that has neither.
#   PipeWire:   pipewire-bin, pipewire-pulse or pipewire-audio installed,
#               pulseaudio not;
#   PulseAudio: pulseaudio installed, pipewire-pulse not;
#   both:       neither installed, or pulseaudio and pipewire-pulse both are.
# Sets TEST_SERVERS (the servers to test on) and TEST_SERVERS_SKIPPED (one
# line per server left out, with the reason).
# shellcheck disable=SC2034 # read by the callers
choose_test_servers() {
  TEST_SERVERS=()
  TEST_SERVERS_SKIPPED=()
  local pulse=0 pipewire=0 pipewire_pulse=0
  package_installed pulseaudio && pulse=1
  package_installed pipewire-pulse && pipewire_pulse=1
  if ((pipewire_pulse)) || package_installed pipewire-bin || package_installed pipewire-audio; then
    pipewire=1
  fi
  if ((pulse && pipewire_pulse)) || ((!pulse && !pipewire)); then
    TEST_SERVERS=(pulseaudio pipewire)
  elif ((pulse)); then
    TEST_SERVERS=(pulseaudio)
    TEST_SERVERS_SKIPPED=("pipewire: this machine plays through PulseAudio, and pipewire-pulse would compete with it for the sound socket at the next login")
  else
    TEST_SERVERS=(pipewire)
    TEST_SERVERS_SKIPPED=("pulseaudio: this machine plays through PipeWire, whose stack conflicts with the pulseaudio package")
  fi
}

# The packages each private test server needs.
server_packages() { # pulseaudio|pipewire
  case $1 in
  pulseaudio) echo pulseaudio ;;
  pipewire) echo pipewire pipewire-bin pipewire-pulse wireplumber dbus-daemon ;;
  esac
}

# The labels of the tests that play to the run's own test server, run on
# each server this machine allows with PipeWire's graph at the stream's rate
# (PulseAudio ignores --graph-rate 44100), and ctest as the suite runs them:
# a hung test fails after five minutes instead of holding the run.
# shellcheck disable=SC2034 # read by the callers
SERVER_TEST_LABELS='e2e|pulse|faults'
# The labels of the tests that build stand-in devices and chains on the
# server, each case run on a server of its own: after some sequences of
# them WirePlumber 0.4 was seen to crash, and every later case of the same
# server failed (the order ctest picks from past timings decides which).
# shellcheck disable=SC2034 # read by the callers
DEVICE_TEST_LABELS='devices devicereport devicecheck'
# shellcheck disable=SC2034,SC2154 # read by the callers; build: scripts/lib.sh
SUITE_CTEST=(ctest --test-dir "$build" --output-on-failure --timeout 300 --no-tests=ignore -j"$(nproc)")

# The server for the tools that play to one (benchmarks, soak, leak run):
# the first that this machine allows.
first_test_server() {
  choose_test_servers
  echo "${TEST_SERVERS[0]}"
}

# Runs each test binary once on each test server this machine allows
# (choose_test_servers), every run against a private server of its own,
# PipeWire's graph at the stream's rate; stops at the first failure.
#   run_on_test_servers "thread sanitizer" build-tsan/tests/audio/pulse/pulse_server_tests
run_on_test_servers() { # what binary...
  local what=$1 server binary
  shift
  choose_test_servers
  for server in "${TEST_SERVERS[@]}"; do
    for binary in "$@"; do
      echo "== $binary on $server ($what)"
      tests/servers/with-test-server.sh "$server" --graph-rate 44100 -- "$binary" --gtest_brief=1
    done
  done
}
