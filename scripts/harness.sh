# Sourced by the harnesses (crash-test, bad-input, soak): they drive the built
# server program on 127.0.0.1 with the harness client, in folders of their own.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# The build folder whose programs run: build (normal, as scripts/run makes it)
# or build-asan (the sanitizer build of scripts/test).
harness_build="${TOLVAR_HARNESS_BUILD:-build}"
# TOLVAR_HARNESS_BIN: a folder with copies of the two programs, run instead of
# the build folder's and not built, so that rebuilds leave a long run alone.
harness_bin="${TOLVAR_HARNESS_BIN:-$root/$harness_build/bin}"
server_program="$harness_bin/tolvar_server_app"
harness_client="$harness_bin/tolvar_harness_client"
# TOLVAR_SERVER_CPUS, TOLVAR_CLIENT_CPUS: CPU lists (taskset -c) the server
# and the harness client are pinned to, so that other work on the machine
# does not spoil the latencies measured.
server_pin=()
[[ -z "${TOLVAR_SERVER_CPUS:-}" ]] || server_pin=(taskset -c "$TOLVAR_SERVER_CPUS")
client_pin=()
[[ -z "${TOLVAR_CLIENT_CPUS:-}" ]] || client_pin=(taskset -c "$TOLVAR_CLIENT_CPUS")
database_file_name="tolvar_server_database_v9.db"
# A start writes the initial accounts' password hashes; the sanitizer build is
# several times slower.
start_timeout_s=60

# build_harness: configures the build folder as scripts/run (normal) or
# scripts/test (sanitizer) does and builds the two programs; nothing when the
# programs come from TOLVAR_HARNESS_BIN.
build_harness() {
  [[ -z "${TOLVAR_HARNESS_BIN:-}" ]] || return 0
  local options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
  if [[ "$harness_build" == "build-asan" ]]; then
    options+=(-DTOLVAR_SANITIZE=ON -DTOLVAR_BENCH=OFF)
  fi
  cmake -S "$root" -B "$root/$harness_build" -G Ninja "${options[@]}" >/dev/null
  cmake --build "$root/$harness_build" -j "$jobs" --target tolvar_server_app tolvar_harness_client >/dev/null
}

if [[ "$harness_build" == "build-asan" ]]; then
  export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:abort_on_error=0"
  export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
  export LSAN_OPTIONS="suppressions=$root/scripts/lsan-suppressions.txt"
  export TOLVAR_SANITIZER_BUILD=1
fi

# start_server FOLDER LOG [ARGS...]: starts the server on port $listen_port
# (0: any free one) with its storage in FOLDER/storage and waits until it
# listens. Sets server_pid and server_port; returns 1 (log shown) when it did
# not listen in time.
listen_port=0
start_server() {
  local folder="$1" log="$2"; shift 2
  mkdir -p "$folder/data"
  HOME="$folder" XDG_DATA_HOME="$folder/data" "${server_pin[@]}" "$server_program" \
    --listen "127.0.0.1:$listen_port" --storage-dir "$folder/storage" "$@" >"$log" 2>&1 &
  server_pid=$!
  server_port=""
  local i
  for ((i = 0; i < start_timeout_s * 10; i++)); do
    server_port="$(sed -n 's/.*Successfully bound to 127\.0\.0\.1:\([0-9]*\)\..*/\1/p' "$log" | head -n 1)"
    [[ -n "$server_port" ]] && return 0
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
  done
  cat "$log" >&2
  echo "the server did not listen" >&2
  return 1
}

# stop_server: SIGINT and wait for the exit; returns the exit status.
stop_server() {
  local status=0
  kill -INT "$server_pid" 2>/dev/null || true
  wait "$server_pid" || status=$?
  return $status
}
