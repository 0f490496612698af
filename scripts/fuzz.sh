#!/usr/bin/env bash
# scripts/fuzz.sh [SECONDS [TARGET...]]
#
# Builds the fuzz targets with clang (libFuzzer, ASan, UBSan) in build-fuzz/, makes their
# seed inputs and runs each target (or only the targets named, such as mpeg_audio) for
# SECONDS (default 60). Stops at the first crash, leak,
# timeout or sanitizer report, prints the input that caused it and exits non-zero; otherwise
# prints each target's executions and coverage. The corpora stay in build-fuzz/corpus, so a
# rerun goes on from what earlier runs found.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -lt 1 ]; then
    echo "usage: scripts/fuzz.sh [SECONDS [TARGET...]]" >&2
    exit 2
fi
shift || true

targets=(
    mpeg_audio
    id3v1_tag
    id3v2_tag
    id3v2_walk
    project_file
    colour_scheme
    ini_file
    language_file
    mklogo_bmp
    c2bin_source
    picture_jpeg
    picture_bmp
)
if [ $# -gt 0 ]; then
    for target in "$@"; do
        if ! printf '%s\n' "${targets[@]}" | grep -qx -- "$target"; then
            echo "scripts/fuzz.sh: no fuzz target $target (there are: ${targets[*]})" >&2
            exit 2
        fi
    done
    targets=("$@")
fi

./scripts/install-deps.sh

build=build-fuzz
if [ ! -f "$build/CMakeCache.txt" ]; then
    # Warnings stay warnings here: the g++ build is the one that holds them to errors.
    CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DLUMORA_FUZZ=ON -DLUMORA_BUILD_TESTS=OFF -DLUMORA_WERROR=OFF >/dev/null
fi
cmake --build "$build" --target fuzz_all --parallel "$(nproc)" >/dev/null

root="$(pwd)/$build"
rm -rf "$root/seeds"
mkdir -p "$root/corpus" "$root/crashes" "$root/logs"
export QT_QPA_PLATFORM=offscreen
# The targets write each input to a file. The INI, scheme and project writers sync what they
# write, so the files go to a RAM disk where there is one.
scratch="$(mktemp -d /dev/shm/lumora-fuzz.XXXXXX 2>/dev/null || mktemp -d "$root/tmp.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
export TMPDIR="$scratch"
if ! "$root/bin/fuzz_seeds" "$root/seeds" >"$root/logs/seeds.log" 2>&1; then
    cat "$root/logs/seeds.log" >&2
    exit 1
fi
cp data/language.cfg "$root/seeds/language_file/"

export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

# The input that stopped a target: its path and its bytes, as a hex dump and as base64.
show_input() {
    local input="$1" size
    size="$(stat -c %s "$input")"
    echo "Input that caused it: $input ($size bytes)"
    echo "--- hex dump (first 64 lines) ---"
    od -A x -t x1z -v "$input" | head -n 64 || true
    if [ "$size" -le 65536 ]; then
        echo "--- base64 ---"
        base64 -w 76 "$input"
    else
        echo "--- base64: left out for an input of more than 64 KiB; see the file"
    fi
    echo "--- reproduce: $build/bin/fuzz_$2 $input"
}

summary=()
for target in "${targets[@]}"; do
    corpus="$root/corpus/$target"
    mkdir -p "$corpus"
    rm -f "$root/crashes/$target-"*
    dict=()
    if [ -f "fuzz/dict/$target.dict" ]; then
        dict=(-dict="fuzz/dict/$target.dict")
    fi
    log="$root/logs/$target.log"
    echo "== fuzz_$target for ${seconds} s"
    status=0
    "$root/bin/fuzz_$target" "${dict[@]}" -max_total_time="$seconds" -timeout=10 \
        -print_final_stats=1 \
        -artifact_prefix="$root/crashes/$target-" "$corpus" "$root/seeds/$target" \
        >"$log" 2>&1 || status=$?
    if [ "$status" -ne 0 ]; then
        echo "fuzz_$target FAILED (exit $status); the report:"
        # From the first report line on: the sanitizer's or libFuzzer's account of the fault.
        awk '/ERROR: |runtime error:|property violated/ { found = 1 } found' "$log" | head -n 80 || true
        input="$(ls -t "$root/crashes/$target-"* 2>/dev/null | head -n 1 || true)"
        if [ -n "$input" ]; then
            show_input "$input" "$target"
        else
            echo "No input was saved; the whole log: $log"
        fi
        exit 1
    fi
    execs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)"
    stats="$(grep -E '#[0-9]+.*cov: [0-9]+ ft: [0-9]+' "$log" | tail -n 1)"
    cov="$(sed -E 's/.*cov: ([0-9]+).*/\1/' <<<"$stats")"
    ft="$(sed -E 's/.*ft: ([0-9]+).*/\1/' <<<"$stats")"
    summary+=("$(printf '%-16s %12s execs   cov %6s   ft %6s   no crash' \
        "$target" "${execs:-?}" "${cov:-?}" "${ft:-?}")")
done

echo
echo "All ${#targets[@]} fuzz targets ran ${seconds} s each:"
printf '%s\n' "${summary[@]}"
