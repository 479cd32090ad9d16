#!/usr/bin/env bash
# Runs each fuzz target for a bounded time (LAMPLIT_FUZZ_SECONDS, default 90 s a target) from
# the clang build (./tools/build.sh --clang, into build-clang/). Seeds come from the shipped
# assets (every template under assets/, a start-up data folder made by a real run) and from
# tests/fuzz-inputs/; the corpus grows in build-clang/fuzz-corpus/ from run to run.
# An input that fails is left in build-clang/fuzz-failures/<target>/ and the script exits 1:
# copy it to tests/fuzz-inputs/<target>/, named after what it does, with the fix.
# Usage: tools/fuzz.sh [target...]   (template, template-drawn, remote_config, startup; default
# all). template-drawn is the template target with its last frame drawn (LAMPLIT_FUZZ_RENDER=1),
# slower, and failing on a picture larger than a few screens too.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${LAMPLIT_FUZZ_BUILD:-$root/build-clang}"
seconds="${LAMPLIT_FUZZ_SECONDS:-90}"
targets=("$@")
[[ ${#targets[@]} -eq 0 ]] && targets=(template template-drawn remote_config startup)

binary() { echo "$build/fuzz/fuzz_${1%-drawn}"; }
for t in "${targets[@]}"; do
    if [[ ! -x "$(binary "$t")" ]]; then
        echo "fuzz: no $(binary "$t"); build with ./tools/build.sh --clang" >&2
        exit 2
    fi
done

# Seeds are made afresh for every run, in a folder of its own, so that runs of different
# targets may go at once.
seeds="$(mktemp -d)"
run="$(mktemp -d)"
trap 'rm -rf "$seeds" "$run"' EXIT
mkdir -p "$seeds"/{template,remote_config,startup}
ln -s template "$seeds/template-drawn"

# Templates: every file under assets/ (new kit pieces included) and the test fixtures, which
# hold broken ones on purpose. The dictionary: every field name and component type in them.
i=0
while IFS= read -r -d '' f; do
    cp "$f" "$seeds/template/$((i++))-$(basename "$f")"
done < <(find "$root/assets" "$root/tests/fixtures" -name '*.json' -print0)
{
    grep -ohE '"[A-Za-z_][A-Za-z0-9_]*" *:' -r "$root/assets" --include='*.json' | sed 's/ *:$//'
    grep -ohE '"type": *"[A-Za-z0-9_]+"' -r "$root/assets" --include='*.json' | sed 's/.*: *//'
    printf '%s\n' '"shape:roundrect"' '"emoji:\xf0\x9f\x92\xa1"' '"stretch"' '"1e400"' '"-1e13"' '"NaN"'
} | sort -u > "$seeds/template.dict"
ln -s template.dict "$seeds/template-drawn.dict"

# Remote configuration: the start scene's keys with sound values, and odd ones.
keys=(num_level_play num_ads_showed full_capping_time is_ads_on is_alt_level_order)
printf '{"%s": 5, "%s": 4, "%s": 25, "%s": true, "%s": false}\n' "${keys[@]}" \
    > "$seeds/remote_config/sound.json"
printf '{"%s": "7", "%s": -3, "%s": 1e300, "%s": "false", "%s": 1}\n' "${keys[@]}" \
    > "$seeds/remote_config/odd.json"
printf '%s\n' "${keys[@]}" | sed 's/.*/"&"/' > "$seeds/remote_config.dict"

# Start-up: the data folder a real first run leaves behind, with and without a kept remote
# configuration.
"$build/lamplit" --headless --frames 600 --seed 1 --data-dir "$run" >/dev/null 2>&1 || true
if [[ -f "$run/prefs.db" ]]; then
    cp "$run/prefs.db" "$seeds/startup/first-run"
    { cat "$run/prefs.db"; printf '\n--remote_config.json--\n'; cat "$seeds/remote_config/sound.json"; } \
        > "$seeds/startup/first-run-with-remote-config"
fi

status=0
for t in "${targets[@]}"; do
    corpus="$build/fuzz-corpus/$t"
    failures="$build/fuzz-failures/$t"
    mkdir -p "$corpus" "$failures"
    dict=()
    [[ -f "$seeds/$t.dict" ]] && dict=(-dict="$seeds/$t.dict")
    echo "fuzz: $t for $seconds s"
    render=()
    [[ "$t" == *-drawn ]] && render=(LAMPLIT_FUZZ_RENDER=1)
    # A target with no input that once failed has no folder in a fresh clone.
    kept=()
    [[ -d "$root/tests/fuzz-inputs/$t" ]] && kept=("$root/tests/fuzz-inputs/$t")
    if ! env LAMPLIT_FUZZ_LOG= "${render[@]}" "$(binary "$t")" -max_total_time="$seconds" -timeout=20 \
        -rss_limit_mb=3072 -max_len=65536 -print_final_stats=1 "${dict[@]}" \
        -artifact_prefix="$failures/" "$corpus" "$seeds/$t" "${kept[@]}" \
        > "$build/fuzz-$t.log" 2>&1; then
        echo "fuzz: $t FAILED; the input is in $failures/ and the log in $build/fuzz-$t.log" >&2
        tail -n 40 "$build/fuzz-$t.log" >&2
        status=1
    else
        grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' "$build/fuzz-$t.log" | \
            sed "s/^/fuzz: $t /"
    fi
done
exit $status
