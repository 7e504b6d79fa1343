# Shared by the CPU figures (tools/sim-cpu.sh, tools/vexactl/watch-cpu.sh, tools/online-cpu.sh):
# the full configuration they run on, the simulator started on it (full_link_up), and the sampling of the
# user+system CPU of processes from /proc over a wall-clock span. Source it; it defines
# functions only.

# Writes into FOLDER the full configuration, as the configuration tool writes it (CR LF): 4
# VX20Mst boards x 2 lines x 63 DIO units (504 units, DIO_1..DIO_504), every line up to ID 63,
# TimeOutTimes 0 (no wait at the line start); the board library's INI; and VexaSim.ini with a
# 1 ms cycle and every unit's inputs looped back to its outputs.
full_link_config() {
  local folder=$1 b l id n
  {
    printf '[VEXA]\r\nConfigTool=1\r\nBoard=4\r\n'
    for b in 1 2 3 4; do
      printf '[BOARD_%d]\r\nKind=VX20Mst\r\nCode=6\r\nLineMax=2\r\n' "$b"
      for l in 1 2; do
        printf 'ID_Add_%d=2\r\nStlMax_%d=63\r\nBaudrate_%d=12\r\nLongFrame_%d=0\r\nTimeOutTimes_%d=0\r\n' \
          "$l" "$l" "$l" "$l" "$l"
      done
    done
    n=0
    for b in 1 2 3 4; do
      for l in 1 2; do
        for id in $(seq 1 63); do
          n=$((n + 1))
          printf '[DIO_%d]\r\nKind=DIO\r\nBoard=%d\r\nLine=%d\r\nId=%d\r\nModel=\r\nType=1\r\n' "$n" "$b" "$l" "$id"
        done
      done
    done
  } >"$folder/Vexa.ini"
  {
    for b in 0 1 2 3; do
      printf '[BOARD_%d]\r\n' "$b"
      for l in 0 1; do printf 'FullHalf_%d=1\r\nBaudrate_%d=12\r\nLongFrame_%d=0\r\n' "$l" "$l" "$l"; done
    done
  } >"$folder/VX20Mst.ini"
  {
    printf '[VexaSim]\nCycleMs=1\n'
    for n in $(seq 1 504); do printf '[DIO_%d]\nLoopback=on\n' "$n"; done
  } >"$folder/VexaSim.ini"
}

# The full link, up: a work folder /tmp/NAME-XXXXXX ($work) with the runtime directory
# (exported as VEXA_RUNTIME_DIR) and the full configuration in $work/config ($folder), and SIM
# running on it ($sim_pid, its output in $work/sim.log). At exit the processes in stop_pids
# (the last added first), then the simulator, get SIGTERM and are waited for, and the work
# folder goes.
full_link_up() {
  local name=$1 sim=$2
  work=$(mktemp -d "/tmp/$name-XXXXXX")
  sim_pid=
  stop_pids=()
  trap full_link_down EXIT
  export VEXA_RUNTIME_DIR=$work/runtime
  mkdir -m 700 "$VEXA_RUNTIME_DIR"
  folder=$work/config
  mkdir "$folder"
  full_link_config "$folder"
  start_sim "$sim" "$folder" "$work/sim.log"
}
full_link_down() {
  local i
  for ((i = ${#stop_pids[@]} - 1; i >= 0; i--)); do stop_process "${stop_pids[i]}"; done
  [ -z "$sim_pid" ] || stop_process "$sim_pid"
  rm -rf "$work"
}
stop_process() {
  kill -TERM "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

# Starts `SIM run FOLDER` with its output in LOG and waits (up to 10 s) until it runs; sets
# sim_pid. Returns 1 (the log on stderr) when it does not come up.
start_sim() {
  local sim=$1 folder=$2 log=$3
  "$sim" run "$folder" >"$log" 2>&1 &
  sim_pid=$!
  for _ in $(seq 1 100); do
    grep -q 'vexa-sim: running' "$log" && return 0
    kill -0 "$sim_pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "vexa-sim did not start" >&2
  cat "$log" >&2
  return 1
}

# User+system CPU ticks used so far by the processes PID... together.
cpu_ticks() {
  local pid total=0
  for pid in "$@"; do total=$((total + $(awk '{ print $14 + $15 }' "/proc/$pid/stat"))); done
  echo "$total"
}

# Sampling over a span: cpu_begin PID... before it, cpu_end after it. cpu_end sets cpu_wall
# (seconds), cpu_seconds (CPU seconds of the processes) and cpu_percent (of one core).
cpu_begin() {
  cpu_pids=("$@")
  cpu_t0=$(date +%s.%N)
  cpu_c0=$(cpu_ticks "${cpu_pids[@]}")
}
cpu_end() {
  local t1 c1 hz
  t1=$(date +%s.%N)
  c1=$(cpu_ticks "${cpu_pids[@]}")
  hz=$(getconf CLK_TCK)
  read -r cpu_wall cpu_seconds cpu_percent < <(awk -v c="$((c1 - cpu_c0))" -v hz="$hz" -v t0="$cpu_t0" -v t1="$t1" \
    'BEGIN { w = t1 - t0; printf "%.2f %.2f %.2f\n", w, c / hz, 100 * c / hz / w }')
}
