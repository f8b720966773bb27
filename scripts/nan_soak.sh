#!/usr/bin/env bash
# Soak: the stereo LV2 plug-in in jalv on a JACK dummy server of its own (48 kHz, periods of 1024), a sine from
# jack_simple_client into it with the master delay on, for many runs, on a machine loaded by stress-ng, counting
# the output samples that are not finite. Each run varies what the delay goes through: switched on by `-c`, with
# its modulation at 0, switched on at jalv's console, or restored from a saved state (`jalv -l`); meanwhile its
# controls move at the console, a second instance plays in the same server and a liblilv host (lv2apply) renders
# beside them, all sharing one preferences folder, which every fifth run starts afresh; every other server runs
# without real-time scheduling, so that the load brings xruns. A count of no NaN means something only if the
# plug-in was heard: a run counts as clean only when the sine reached both instances and every output of the first
# one carried it (master_mix 0: the dry sine, at -14 dBFS) with no stretch of half a second or more below -40 dBFS
# or without audio at all (the first instance stalled, no cycle reaches the capture).
#
#   bash scripts/nan_soak.sh [runs [seconds]]       (default 50 runs of 8 s)
#
# Environment: HALVANE_BUILD_DIR (default build/: the bundle, build/Library), SOAK_DIR (default
# /tmp/halvane-soak: logs, the preferences folder, the states), SOAK_SERVER (the JACK server's name, default
# hvsoak<pid>), SOAK_LOAD (stress-ng CPU workers, default twice the processors; 0: none), SOAK_RAW=1 keeps each run's output as raw interleaved floats, SOAK_JACK_REC=1 records
# the same ports with `jack_rec -b 32` as well, and each run's line says how many of its samples read -1.0 (where a
# NaN would land) and how many overruns jack_rec reported: compare them with the float capture's count. Once
# jack_rec's ring buffer overruns, its file reads 0 and -1.0 to the end however finite the audio was: JACK's ring
# buffer keeps a byte free, so a full one takes three bytes of a four-byte sample and every later sample is read
# across two. A build configured with -DHALVANE_TRAP_FP=ON stops jalv at the first floating-point exception or
# non-finite input or stage output, with the host's input or the stage and a backtrace in the run's jalv log.
#
# Needs jackd2, jalv, jack_simple_client, jack_lsp, jack_connect and jack_wait (jackd2 in Debian 12,
# jack-example-tools later), stress-ng, lilv-utils (lv2apply), sox, and gcc with libjack-jackd2-dev and liblilv-dev
# for the two helpers it compiles.
# Prints one line per run, ending in its verdict, and a summary; exits 1 when any run saw a non-finite sample,
# was not heard, or jalv died.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-50}
seconds=${2:-8}
build=${HALVANE_BUILD_DIR:-$root/build}
soak=${SOAK_DIR:-/tmp/halvane-soak}
load=${SOAK_LOAD:-$(($(nproc) * 2))}
uri=urn:com.quellwave.halvane:stereo

[ -d "$build/halvane.lv2" ] || { echo "no LV2 bundle in $build: build first" >&2; exit 2; }
mkdir -p "$soak/bin" "$soak/logs" "$soak/lv2"
gcc -O2 -o "$soak/bin/finite_capture" "$root/scripts/soak/finite_capture.c" -ljack -lm || exit 2
gcc -O2 -I/usr/include/lilv-0 -o "$soak/bin/save_state" "$root/scripts/soak/save_state.c" -llilv-0 -lm || exit 2
# A copy of its own, so that a build running meanwhile cannot swap the plug-in under a run.
rm -rf "$soak/lv2/halvane.lv2" "$soak/Library"
cp -r "$build/halvane.lv2" "$soak/lv2/" && cp -r "$build/Library" "$soak/" || exit 2
export LV2_PATH=$soak/lv2
export HALVANE_LIBRARY_DIR=$soak/Library
export HALVANE_PREFERENCES_DIR=$soak/prefs
export JACK_NO_START_SERVER=1
sox -n -r 48000 -c 2 -b 32 -e floating-point "$soak/tone.wav" synth 4 sine 440 vol 0.14 2>/dev/null

pids=()
# Ends the given processes, forcibly those still there after a few seconds (a client whose server went first).
stop() {
  local p t
  for p in "$@"; do kill "$p" 2>/dev/null; done
  for ((t = 0; t < 50; t++)); do
    local alive=0
    for p in "$@"; do kill -0 "$p" 2>/dev/null && alive=1; done
    [ $alive = 0 ] && break
    sleep 0.1
  done
  for p in "$@"; do kill -9 "$p" 2>/dev/null; done
  for p in "$@"; do wait "$p" 2>/dev/null; done
}
stop_server() {
  kill "$1" 2>/dev/null
  for ((t = 0; t < 300; t++)); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
  stop "$1"
}
cleanup() { [ ${#pids[@]} -gt 0 ] && { stop "${pids[@]:1}"; stop_server "${pids[0]}"; }; stop ${stress_pid:-}; }
trap 'cleanup; exit 130' INT TERM

stress_pid=
if [ "$load" -gt 0 ]; then
  nice -n 5 stress-ng --cpu "$load" --io 2 --vm 2 --vm-bytes 128M --timeout $((runs * (seconds + 6) + 60)) \
    >/dev/null 2>&1 &
  stress_pid=$!
fi

# A state with the master delay on, feeding back, for the runs that restore one.
"$soak/bin/save_state" "$soak/state" master_mix=0 master_delay_l_toggle=1 master_delay_l_feedback=0.6 \
  master_delay_l_delay_mod=0.3 >"$soak/logs/save_state.log" 2>&1 || echo "state save failed" >&2

# Console moves of the delay's controls, at random moments, until the run ends.
moves() {
  local controls=(master_delay_l_feedback master_delay_l_delay_mod
    master_delay_l_delay_mod_rate master_delay_l_wet master_delay_l_feedback_opposite master_delay_r_feedback
    master_delay_dry master_delay_l_tempo_lock master_delay_r_toggle)
  [ "$1" = console ] && { sleep 1; echo "set master_delay_l_toggle 1"; }
  while :; do
    sleep "0.$((RANDOM % 9 + 1))"
    echo "set ${controls[RANDOM % ${#controls[@]}]} 0.$((RANDOM % 100))"
  done
}

# Samples of a 32-bit integer WAV at -1.0 exactly: what a NaN, an infinity or a float beyond full scale becomes.
full_scale_samples() {
  python3 - "$1" <<'PY'
import struct, sys
d = open(sys.argv[1], 'rb').read()
i, data = 12, b''
while i + 8 <= len(d):
    size = struct.unpack('<I', d[i + 4:i + 8])[0]
    if d[i:i + 4] == b'data':
        data = d[i + 8:i + 8 + size]
        break
    i += 8 + size + (size & 1)
n = len(data) // 4
print(sum(1 for x in struct.unpack('<%di' % n, data[:4 * n]) if x == -2**31))
PY
}

# A value of finite_capture's line, by its name.
field() { awk -v k="$1" '{for (i = 1; i < NF; i++) if ($i == k) print $(i + 1)}' <<<"$2"; }

# Connects two ports, again while JACK refuses (a client not active yet), for at most a minute; counts the refusals.
connect() {
  local t
  for ((t = 0; t < 600; t++)); do
    timeout 10 jack_connect "$1" "$2" 2>/dev/null && return 0
    refused=$((refused + 1))
    sleep 0.1
  done
  return 1
}

# Seconds an output may stay below -40 dBFS at a stretch: the latency and a few blocks lost to xruns stay well under.
quiet_limit=0.5
bad=0 total_nonfinite=0 total_xruns=0 died=0 completed=0 unheard=0
for ((run = 1; run <= runs; run++)); do
  variant=$(((run - 1) % 4))
  [ $(((run - 1) % 5)) -eq 0 ] && rm -rf "$HALVANE_PREFERENCES_DIR"
  # One name for every run: JACK holds only eight servers, and an entry a server left behind is taken back only
  # by a server of the same name.
  server=${SOAK_SERVER:-hvsoak$$}
  export JACK_DEFAULT_SERVER=$server
  rt=-R sched=rt
  [ $((run % 2)) -eq 0 ] && rt=-r sched=no-rt
  log=$soak/logs/run$run
  jackd -n "$server" $rt -d dummy -r 48000 -p 1024 >"$log.jackd" 2>&1 &
  jackd_pid=$!
  pids=("$jackd_pid")
  jack_wait -w -t 10 >/dev/null 2>&1 || { echo "run $run: no server"; stop_server "$jackd_pid"; continue; }
  jack_simple_client >/dev/null 2>&1 &
  pids+=($!)
  args=(-n hv -x -c master_mix=0)
  case $variant in
    0) args+=(-c master_delay_l_toggle=1) ;;
    1) args+=(-c master_delay_l_toggle=1 -c master_delay_l_delay_mod=0) ;;
    2) ;;
    3) args+=(-l "$soak/state") ;;
  esac
  how=(by-c mod-0 console restored)
  rm -f "$log.in" "$log.in2"
  mkfifo "$log.in" "$log.in2"
  moves "${how[$variant]}" >"$log.in" &
  pids+=($!)
  jalv "${args[@]}" "$uri" <"$log.in" >"$log.jalv" 2>&1 &
  jalv_pid=$!
  pids+=("$jalv_pid")
  moves by-c >"$log.in2" &
  pids+=($!)
  jalv -n hv2 -x -c master_delay_l_toggle=1 -c master_delay_r_toggle=1 -c master_delay_l_feedback=0.9 "$uri" \
    <"$log.in2" >"$log.jalv2" 2>&1 &
  pids+=($!)
  (for k in 1 2 3; do lv2apply -i "$soak/tone.wav" -o "$soak/lv2apply-$$.wav" -c master_delay_l_toggle 1 "$uri"; done) \
    >"$log.lv2apply" 2>&1 &
  pids+=($!)
  # Instantiating takes long on a loaded machine: wait for both instances' outputs.
  for ((t = 0; t < 600; t++)); do
    ports=$(jack_lsp 2>/dev/null)
    [ "$(grep -c '^hv2\?:' <<<"$ports")" -ge 8 ] && grep -q '^jack_simple_client:' <<<"$ports" && break
    sleep 0.1
  done
  ports_seen=$(date +%s.%N)  # both instances' ports registered
  mapfile -t sine < <(jack_lsp 2>/dev/null | grep '^jack_simple_client:out')
  mapfile -t inputs < <(jack_lsp -p 2>/dev/null | paste - - | grep 'input' | grep -v 'control\|Control' |
    awk '{print $1}' | grep '^hv:')
  mapfile -t inputs2 < <(jack_lsp -p 2>/dev/null | paste - - | grep 'input' | grep -v 'control\|Control' |
    awk '{print $1}' | grep '^hv2:')
  faults=() refused=0
  # jalv registers its ports before it activates the plug-in and its client, and JACK refuses to connect the ports
  # of a client that is not active yet; a plug-in's first start on a fresh preferences folder, which measures its
  # FFT plans anew, holds that window open for a second or more under load.
  for k in 0 1; do
    for to in "${inputs[$k]:-hv:input $((k + 1))}" "${inputs2[$k]:-hv2:input $((k + 1))}"; do
      connect "${sine[$k]:-jack_simple_client:output$((k + 1))}" "$to" || faults+=("the sine never reached $to")
    done
  done
  connected=$(awk -v a="$ports_seen" -v b="$(date +%s.%N)" 'BEGIN {printf "%.1f", b - a}')
  raw=()
  [ "${SOAK_RAW:-0}" = 1 ] && raw=("$log.f32")
  # Beside the float capture, jack_rec's 32-bit integer recording of the same ports, as the report had it.
  if [ "${SOAK_JACK_REC:-0}" = 1 ]; then
    mapfile -t outs < <(jack_lsp -p 2>/dev/null | paste - - | grep 'output' | awk '{print $1}' | grep '^hv:')
    jack_rec -f "$log.jack_rec.wav" -d "$seconds" -b 32 "${outs[@]}" >"$log.jack_rec" 2>&1 &
    rec_pid=$!
  fi
  result=$("$soak/bin/finite_capture" hv "$seconds" "${raw[@]}" 2>&1)
  if [ -n "${rec_pid:-}" ]; then
    for ((t = 0; t < 100; t++)); do kill -0 "$rec_pid" 2>/dev/null || break; sleep 0.1; done
    stop "$rec_pid"
    rec_pid=
  fi
  alive=yes
  kill -0 "$jalv_pid" 2>/dev/null || alive=no
  # The clients first, then the server, given the time to leave JACK's registry.
  stop "${pids[@]:1}"
  stop_server "$jackd_pid"
  pids=()
  nonfinite=$(field nonfinite "$result")
  xruns=$(field xruns "$result")
  [[ $nonfinite =~ ^[0-9]+$ ]] || { faults+=("no capture: $result"); nonfinite=0; }
  [[ $xruns =~ ^[0-9]+$ ]] || xruns=0
  heard=yes
  no_cycle=$(field no_cycle_s "$result")
  if [ -n "$no_cycle" ] && awk -v q="$no_cycle" -v limit=$quiet_limit 'BEGIN {exit !(q >= limit)}'; then
    faults+=("the capture had no cycle for $no_cycle s at a stretch (a client before it did not finish its cycles)")
  fi
  for port in $(sed -n 's/.* quiet_s //p' <<<"$result"); do
    quiet=${port#*=}
    if awk -v q="$quiet" -v limit=$quiet_limit 'BEGIN {exit !(q >= limit)}'; then
      heard=no
      faults+=("hv:${port%%=*} below -40 dBFS for $quiet s at a stretch (the dry sine missing)")
    fi
  done
  [ "${#faults[@]}" -gt 0 ] && heard=no
  trapped=$(grep -h 'halvane: ' "$log.jalv" "$log.jalv2" 2>/dev/null | head -1)
  recorded=
  [ -f "$log.jack_rec.wav" ] && recorded=" jack_rec: $(full_scale_samples "$log.jack_rec.wav") samples at -1.0,$(grep -o \
    ' [0-9]* overruns' "$log.jack_rec" || echo ' no overruns')"
  [ "$nonfinite" -gt 0 ] && faults+=("$nonfinite samples not finite")
  [ "$alive" = no ] && faults+=("jalv died")
  [ -n "$trapped" ] && faults+=("trapped: $trapped")
  verdict=clean
  [ "${#faults[@]}" -gt 0 ] && verdict="FAULT: $(IFS=';'; echo "${faults[*]}")"
  echo "run $run ${how[$variant]} $sched: $result jalv-alive $alive${recorded}" \
    "sine-in ${connected}s after the ports, $refused refused -> $verdict"
  completed=$((completed + 1))
  total_nonfinite=$((total_nonfinite + nonfinite))
  total_xruns=$((total_xruns + xruns))
  [ "$alive" = no ] && died=$((died + 1))
  [ $heard = no ] && unheard=$((unheard + 1))
  [ "${#faults[@]}" -gt 0 ] && bad=$((bad + 1))
done
stop ${stress_pid:-}
echo "summary: $completed of $runs runs of ${seconds} s completed, clean $((completed - bad)), runs with a fault $bad" \
  "(not heard $unheard, jalv died $died), non-finite samples $total_nonfinite, xruns $total_xruns"
[ "$bad" -eq 0 ] && [ "$completed" -eq "$runs" ]
