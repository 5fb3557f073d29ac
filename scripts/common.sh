# Sourced by the scripts: paths and the configure/build step they share.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="${TOLVAR_JOBS:-$(nproc)}"  # TOLVAR_JOBS caps parallel build jobs on a shared machine

# configure_and_build DIR [cmake options...]
configure_and_build() {
  local dir="$1"; shift
  cmake -S "$root" -B "$root/$dir" -G Ninja "$@" >/dev/null
  cmake --build "$root/$dir" -j "$jobs"
}

# stage NAME: closes the running stage with its duration and opens the next one.
stage_name=""
stage_start=0
stage() {
  local now
  now=$(date +%s)
  if [[ -n "$stage_name" ]]; then
    echo "== $stage_name took $((now - stage_start)) s"
  fi
  stage_name="$1"
  stage_start=$now
  [[ -z "$stage_name" ]] || echo "== $stage_name"
}

# fuzz_dict_option NAME: prints -dict=... for a fuzz target that has a
# dictionary in fuzz/dict/NAME.dict, nothing otherwise.
fuzz_dict_option() {
  local dict="$root/fuzz/dict/$1.dict"
  if [[ -f "$dict" ]]; then echo "-dict=$dict"; fi
}
