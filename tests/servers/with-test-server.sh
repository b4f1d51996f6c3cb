#!/usr/bin/env bash
# Runs a command with a private sound server of its own, and stops exactly
# that server and removes its folder when the command ends:
#   tests/servers/with-test-server.sh pulseaudio|pipewire [options] -- command [args...]
# Options:
#   --also-allow 44100        PipeWire may switch its graph to this rate too, as
#                             the README's setting has it (PulseAudio ignores it)
#   --graph-rate 44100|48000  the rate PipeWire's graph runs at (default 48000,
#                             as a stock PipeWire desktop; PulseAudio ignores it)
#   --log-level LEVEL         PulseAudio's log level (default notice; at debug
#                             it logs each underrun of a stream it plays)
#   --no-sink                 no null sink: the server has no output but its
#                             stand-in (PulseAudio's auto_null; PipeWire has
#                             none at all), as a machine without a sound card
# Every run gets a fresh folder (mktemp -d) holding the server's runtime,
# configuration, state and home, so two runs at once never meet, and
# nothing is remembered from an earlier run (WirePlumber's stream volumes,
# PulseAudio's stream-restore). The server has no hardware: one null sink,
# "nullsink", 2 channels, the default sink; its monitor is "nullsink.monitor"
# (none with --no-sink).
#
# The command sees:
#   XDG_RUNTIME_DIR, PULSE_SERVER      the server's folder and its pulse socket
#   SONIVEX_TEST_SERVER                pulseaudio or pipewire
#   SONIVEX_TEST_PULSE=1               a test server is there
#   SONIVEX_TEST_GRAPH_RATE            PipeWire's graph rate (PipeWire only)
#   SONIVEX_TEST_ALSO_ALLOWED          the rate --also-allow named, or empty (PipeWire only)
#   SONIVEX_TEST_SERVER_DIR            the run's folder
#   SONIVEX_TEST_SERVER_LOG            the log of the server the clients talk to
#   SONIVEX_TEST_SERVER_PID            that server's process (pulseaudio or pipewire-pulse)
#   SONIVEX_TEST_GRAPH_PID             PipeWire's own process, which runs the graph (PipeWire only)
#   SONIVEX_TEST_NO_SINK=1             with --no-sink
# The exit status is the command's, or 1 if the server did not start (the
# message names the log to read).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/scripts/lib.sh"

usage() {
  echo "usage: $0 pulseaudio|pipewire [--graph-rate 44100|48000] [--also-allow 44100] [--log-level LEVEL] [--no-sink] -- command [args...]" >&2
  exit 2
}

server=${1:-}
case $server in pulseaudio | pipewire) shift ;; *) usage ;; esac
graph_rate=48000
also_allow=""
log_level=notice
null_sink=1
while (($#)); do
  case $1 in
  --graph-rate) graph_rate=${2:-}; shift 2 ;;
  --also-allow) also_allow=${2:-}; shift 2 ;;
  --log-level) log_level=${2:-}; shift 2 ;;
  --no-sink) null_sink=0; shift ;;
  --) shift; break ;;
  *) usage ;;
  esac
done
(($#)) || usage
case $graph_rate in 44100 | 48000) ;; *) echo "$0: graph rate 44100 or 48000, not '$graph_rate'" >&2; exit 2 ;; esac
case $also_allow in "" | 44100 | 48000) ;; *) echo "$0: also allow 44100 or 48000, not '$also_allow'" >&2; exit 2 ;; esac

# Long enough for a loaded two-core machine; a healthy start takes well
# under a second.
start_timeout=20

dir=$(mktemp -d "${TMPDIR:-/tmp}/sonivex-$server-XXXXXX")
runtime=$dir/runtime
mkdir -m 700 "$runtime"
mkdir -p "$dir/config" "$dir/state" "$dir/home"
pids=()
CHILD_PID=""
stop_servers() {
  [ -n "$CHILD_PID" ] && stop_pids "$CHILD_PID"
  # The newest first: the pulse server before the graph, the bus last.
  local reversed=() i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do reversed+=("${pids[i]}"); done
  ((${#reversed[@]})) && stop_pids "${reversed[@]}"
  rm -rf "$dir"
}
trap stop_servers EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The servers' environment: everything under the run's folder, and no
# display, so they never reach the desktop's X or Wayland session.
server_env=(env -u DISPLAY -u WAYLAND_DISPLAY -u PULSE_SERVER -u PIPEWIRE_REMOTE -u DBUS_SESSION_BUS_ADDRESS
  XDG_RUNTIME_DIR="$runtime" XDG_CONFIG_HOME="$dir/config" XDG_STATE_HOME="$dir/state" HOME="$dir/home")
pulse_address=unix:$runtime/pulse/native

failed() { # what log
  # The folder goes at exit; its log stays beside it for reading.
  cp "$2" "$dir.log" 2>/dev/null || true
  echo "$0: $1; see its log, $dir.log" >&2
  exit 1
}

pactl_here() { PULSE_SERVER=$pulse_address pactl "$@"; }

start_pulseaudio() {
  log=$dir/pulseaudio.log
  local sink=()
  ((null_sink)) || sink=(--no-sink)
  "${server_env[@]}" "$root/tests/servers/start-pulseaudio.sh" "${sink[@]}" \
    --log-level="$log_level" --log-target=stderr >"$log" 2>&1 &
  pids+=($!)
  wait_until --alive "$!" "$start_timeout" pactl_here info || failed "PulseAudio did not start" "$log"
  if ((null_sink)); then
    pactl_here set-default-sink nullsink
  else
    wait_until --alive "${pids[-1]}" "$start_timeout" stand_in_is_default || failed "PulseAudio put in no stand-in sink" "$log"
  fi
}

stand_in_is_default() {
  [ "$(PULSE_SERVER=$pulse_address pactl get-default-sink 2>/dev/null)" = auto_null ]
}

# PipeWire's own configuration, as drop-ins in the private
# XDG_CONFIG_HOME: the graph's rate, and the null sink.
write_pipewire_config() {
  local conf=$dir/config/pipewire/pipewire.conf.d
  mkdir -p "$conf"
  # The graph runs at this rate alone: with one rate allowed it never
  # switches to follow a client (unless --also-allow names another).
  cat >"$conf/50-sonivex-test.conf" <<EOF
context.properties = {
    default.clock.rate          = $graph_rate
    default.clock.allowed-rates = [ $graph_rate $also_allow ]
}
EOF
  if ((null_sink)); then
    cat >>"$conf/50-sonivex-test.conf" <<EOF
context.objects = [
    { factory = adapter
        args = {
            factory.name            = support.null-audio-sink
            node.name               = nullsink
            node.description        = "Null sink"
            media.class             = Audio/Sink
            audio.position          = [ FL FR ]
            # The monitor hears what a device would: after the sink's volume.
            monitor.channel-volumes = true
        }
    }
]
EOF
  fi
  write_wireplumber_config
  # A session bus of its own that activates nothing, so every process of
  # the stack is one this script started.
  cat >"$dir/bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$runtime/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
}

# No device monitors: the private WirePlumber must not open the machine's
# sound cards, cameras or Bluetooth. WirePlumber 0.5 reads this as features
# of its profile, in SPA-JSON, and ignores the Lua settings that 0.4 reads
# (it warns when it finds them); 0.4 ignores the SPA-JSON fragment. Each
# version gets its own, both when the version cannot be read.
write_wireplumber_config() {
  local wp=$dir/config/wireplumber
  mkdir -p "$wp/wireplumber.conf.d"
  cat >"$wp/wireplumber.conf.d/51-sonivex-test.conf" <<'EOF'
wireplumber.profiles = {
    main = {
        hardware.audio         = disabled
        hardware.bluetooth     = disabled
        hardware.video-capture = disabled
        monitor.alsa           = disabled
        monitor.alsa-midi      = disabled
        monitor.bluez          = disabled
        monitor.bluez-midi     = disabled
        monitor.v4l2           = disabled
        monitor.libcamera      = disabled
    }
}
EOF
  local version
  version=$(wireplumber --version 2>/dev/null | sed -n 's/^Linked with libwireplumber \([0-9.]*\).*/\1/p')
  [ "$(printf '%s\n' "$version" 0.5 | sort -V | head -n1)" = 0.5 ] && return 0
  mkdir -p "$wp/main.lua.d" "$wp/bluetooth.lua.d"
  cat >"$wp/main.lua.d/51-sonivex-test.lua" <<'EOF'
alsa_monitor.enabled = false
v4l2_monitor.enabled = false
libcamera_monitor.enabled = false
EOF
  echo 'bluez_monitor.enabled = false' >"$wp/bluetooth.lua.d/51-sonivex-test.lua"
}

# The device monitors' SPA plugins that a process has loaded, one a line:
# none in the stack here, unless WirePlumber ignored its settings.
device_plugins_loaded() { # pid
  grep -oE 'spa-0\.2/(alsa|bluez5|v4l2|libcamera)/[^ ]+' "/proc/$1/maps" 2>/dev/null | sort -u || true
}

wireplumber_is_linking() {
  PULSE_SERVER=$pulse_address pactl list clients 2>/dev/null | grep -q 'application.name = "WirePlumber"'
}

default_sink_is_null() {
  [ "$(PULSE_SERVER=$pulse_address pactl get-default-sink 2>/dev/null)" = nullsink ]
}

graph_rate_is_set() {
  "${server_env[@]}" pw-metadata -n settings 0 clock.rate 2>/dev/null | grep -q "value:'$graph_rate'"
}

start_pipewire() {
  write_pipewire_config
  "${server_env[@]}" dbus-daemon --config-file="$dir/bus.conf" --nofork --nopidfile >"$dir/dbus.log" 2>&1 &
  pids+=($!)
  wait_until --alive "$!" "$start_timeout" test -S "$runtime/bus" || failed "the session bus did not start" "$dir/dbus.log"
  server_env+=(DBUS_SESSION_BUS_ADDRESS="unix:path=$runtime/bus")
  "${server_env[@]}" pipewire >"$dir/pipewire.log" 2>&1 &
  pipewire_pid=$!
  pids+=($!)
  wait_until --alive "$!" "$start_timeout" test -S "$runtime/pipewire-0" || failed "PipeWire did not start" "$dir/pipewire.log"
  "${server_env[@]}" wireplumber >"$dir/wireplumber.log" 2>&1 &
  wireplumber_pid=$!
  pids+=($!)
  log=$dir/pipewire-pulse.log
  "${server_env[@]}" pipewire-pulse >"$log" 2>&1 &
  pids+=($!)
  wait_until --alive "$!" "$start_timeout" pactl_here info || failed "pipewire-pulse did not start" "$log"
  wait_until --alive "$pipewire_pid" "$start_timeout" graph_rate_is_set || failed "PipeWire's graph is not at $graph_rate Hz" "$dir/pipewire.log"
  # The default sink is chosen by WirePlumber: once it is the null sink,
  # the session manager is up and links new streams. Without a sink, once
  # it is a client of the server.
  if ((null_sink)); then
    wait_until --alive "$wireplumber_pid" "$start_timeout" default_sink_is_null || failed "WirePlumber chose no default sink" "$dir/wireplumber.log"
  else
    wait_until --alive "$wireplumber_pid" "$start_timeout" wireplumber_is_linking || failed "WirePlumber did not start" "$dir/wireplumber.log"
  fi
  # By now WirePlumber has loaded its components, the device monitors among
  # them had its settings been ignored.
  local pid plugins
  for pid in "$pipewire_pid" "$wireplumber_pid"; do
    plugins=$(device_plugins_loaded "$pid")
    [ -z "$plugins" ] || failed "$(cat "/proc/$pid/comm") loaded device monitors: $(paste -sd' ' <<<"$plugins")" "$dir/wireplumber.log"
  done
}

"start_$server"
for pid in "${pids[@]}"; do
  kill -0 "$pid" 2>/dev/null || failed "a server process ended at start" "$log"
done

export XDG_RUNTIME_DIR=$runtime PULSE_SERVER=$pulse_address
export SONIVEX_TEST_SERVER=$server SONIVEX_TEST_PULSE=1 SONIVEX_TEST_SERVER_DIR=$dir SONIVEX_TEST_SERVER_LOG=$log
if ((null_sink)); then unset SONIVEX_TEST_NO_SINK; else export SONIVEX_TEST_NO_SINK=1; fi
# The pulse server is the last process each start_* runs.
export SONIVEX_TEST_SERVER_PID=${pids[-1]}
if [ "$server" = pipewire ]; then
  export SONIVEX_TEST_GRAPH_RATE=$graph_rate SONIVEX_TEST_GRAPH_PID=$pipewire_pid SONIVEX_TEST_ALSO_ALLOWED=$also_allow
else
  unset SONIVEX_TEST_GRAPH_RATE SONIVEX_TEST_GRAPH_PID SONIVEX_TEST_ALSO_ALLOWED
fi
status=0
run_child "$@" || status=$?
exit "$status"
