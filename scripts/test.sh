#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite under
# ctest: the tests that need no sound server once, in parallel; then the
# server tests once for each private test server that this machine's sound
# stack allows (scripts/deps.sh test; one line says which was skipped and
# why), each run against a server of its own (tests/servers/with-test-server.sh),
# after the reference client's check of that server (tests/servers/server-check.sh).
# PipeWire's pass runs at a 44.1 kHz graph; tests labelled graph48 get a
# pass of their own at 48 kHz, those labelled allowed441 one at 48 kHz that
# also allows 44.1 kHz (the README's setting), and those labelled standin one on each server
# started without a sink (its stand-in only). A failed step does not stop the
# run; each step's time is printed at the end. Arguments go to every ctest
# run, e.g.
#   scripts/test.sh -R Level
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh
. tests/servers/test_servers.sh
bash scripts/deps.sh test
export SONIVEX_DEPS_DONE=test
bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen

# The labels of the tests that play to a server. Those that start private
# PulseAudio servers of their own (to kill them, or to record alone) play
# there on PulseAudio in PipeWire's pass as well; the rest play to the run's
# server.
server_labels="$SERVER_TEST_LABELS|graph48|allowed441|standin|${DEVICE_TEST_LABELS// /|}"

step "tests without a sound server" "${SUITE_CTEST[@]}" -LE "^($server_labels)\$" "$@" || true

# Whether any test carries the label. The listing is read whole: grep -q
# would stop reading at the first match, and ctest, cut off, would fail the
# pipeline.
has_tests() { # label
  [ -n "$("${SUITE_CTEST[@]}" -N -L "^$1\$" | grep '^ *Test *#')" ]
}
# The names of the tests that carry the label, one a line.
test_names() { # label
  "${SUITE_CTEST[@]}" -N -L "^$1\$" | sed -n 's/^ *Test *#[0-9]*: //p'
}
choose_test_servers
for line in "${TEST_SERVERS_SKIPPED[@]}"; do echo "test.sh: skipped the tests on $line"; done
for server in "${TEST_SERVERS[@]}"; do
  with_server=(tests/servers/with-test-server.sh "$server" --graph-rate 44100 --)
  # The reference client's figures stand beside ours; a fault of the server
  # itself (a loaded machine's graph skipping for every client) is shown,
  # not counted as ours.
  echo "== $server: the reference client"
  "${with_server[@]}" tests/servers/server-check.sh 10 || echo "test.sh: the server itself dropped or skipped frames for pacat (above)"
  step "$server: tests" "${with_server[@]}" "${SUITE_CTEST[@]}" -L "^($SERVER_TEST_LABELS)\$" -LE '^graph48$' "$@" || true
  step "$server: tests without a sink" tests/servers/with-test-server.sh "$server" --no-sink -- \
    "${SUITE_CTEST[@]}" -L '^standin$' "$@" || true
  # The tests that build stand-in devices and chains: each case on a server
  # of its own (see DEVICE_TEST_LABELS).
  for label in $DEVICE_TEST_LABELS; do
    mapfile -t names < <(test_names "$label")
    for name in "${names[@]}"; do
      step "$server: $name" "${with_server[@]}" "${SUITE_CTEST[@]}" -L "^$label\$" -R "^${name//./\\.}\$" "$@" ||
        true
    done
  done
done
if [[ " ${TEST_SERVERS[*]} " == *" pipewire "* ]]; then
  if has_tests graph48; then
    step "pipewire: tests at a 48 kHz graph" tests/servers/with-test-server.sh pipewire --graph-rate 48000 -- \
      "${SUITE_CTEST[@]}" -L '^graph48$' "$@" || true
  fi
  if has_tests allowed441; then
    step "pipewire: tests at 48 kHz with 44.1 kHz allowed" tests/servers/with-test-server.sh pipewire \
      --graph-rate 48000 --also-allow 44100 -- "${SUITE_CTEST[@]}" -L '^allowed441$' "$@" || true
  fi
fi

echo "test.sh: each step's time:"
steps_report
if ((${#STEPS_FAILED[@]})); then
  printf 'test.sh: failed: %s\n' "${STEPS_FAILED[@]}" >&2
  exit 1
fi
echo "test.sh: all passed"
