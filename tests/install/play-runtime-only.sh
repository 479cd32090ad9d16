#!/usr/bin/env bash
# What ./tools/play.sh asks of a fresh machine that has none of the test packages: it installs
# the runtime list and nothing of the test list, and builds the game without looking for the
# test and benchmark libraries. apt-get, sudo, dpkg-query and the game build are stand-ins here
# that record what they were asked; one real configure shows that CMake never looks for
# GoogleTest or Google Benchmark when the tests and benchmarks are off.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The two lists as the file gives them.
awk '/^\[/{s=$1; next} /^#/||NF==0{next} {print s, $1}' "$root/tools/packages.txt" > "$work/lists"
runtime="$(awk '$1=="[runtime]"{print $2}' "$work/lists" | sort)"
tests="$(awk '$1=="[test]"{print $2}' "$work/lists" | sort)"
[[ -n "$runtime" && -n "$tests" ]] || fail "packages.txt has no runtime or no test list"

# A machine with nothing installed; apt-get and sudo only note what they are asked.
mkdir -p "$work/bin"
cat > "$work/bin/dpkg-query" <<'STUB'
#!/bin/sh
exit 1
STUB
cat > "$work/bin/apt-get" <<STUB
#!/bin/sh
echo "\$@" >> "$work/apt.log"
STUB
cat > "$work/bin/sudo" <<'STUB'
#!/bin/sh
exec "$@"
STUB
# The build: the flags it is given, and a game that says it started.
cat > "$work/bin/cmake" <<STUB
#!/bin/sh
echo "\$@" >> "$work/cmake.log"
mkdir -p "$work/build" && printf '#!/bin/sh\necho played "\$@"\n' > "$work/build/lamplit"
chmod +x "$work/build/lamplit"
STUB
chmod +x "$work/bin/"*

out="$(PATH="$work/bin:$PATH" LAMPLIT_BUILD_DIR="$work/build" "$root/tools/play.sh" --headless 2>&1)" ||
    fail "play.sh failed: $out"
[[ "$out" == *"played --headless"* ]] || fail "play.sh did not start the game: $out"

asked="$(grep ' install ' "$work/apt.log" | tr ' ' '\n' | grep -v '^-' | grep -vx 'install' |
         grep -vx 'DPkg::Lock::Timeout=600' | sort)"
[[ "$asked" == "$runtime" ]] ||
    fail "play.sh asked for: $(echo $asked); the runtime list is: $(echo $runtime)"
for pkg in $tests; do
    grep -qx "$pkg" <<< "$asked" && fail "play.sh asked for the test package $pkg"
done
grep -q -- "-DLAMPLIT_TESTS=OFF" "$work/cmake.log" && grep -q -- "-DLAMPLIT_BENCH=OFF" "$work/cmake.log" ||
    fail "play.sh builds with tests or benchmarks: $(cat "$work/cmake.log")"

# The dry run says the same without installing.
dry="$(PATH="$work/bin:$PATH" "$root/tools/install-deps.sh" --runtime --dry-run)"
[[ "$dry" == "Would install: "* && "$dry" != *libgtest-dev* ]] || fail "dry run: $dry"

# The real configure of the play build never looks for the test libraries.
cmake -S "$root" -B "$work/configured" -G Ninja -DLAMPLIT_TESTS=OFF -DLAMPLIT_BENCH=OFF \
    > "$work/configure.log" 2>&1 || { cat "$work/configure.log" >&2; fail "the play build does not configure"; }
if grep -Eq '^(GTest|benchmark)_DIR' "$work/configured/CMakeCache.txt"; then
    fail "the play build looked for GoogleTest or Google Benchmark"
fi
echo "play.sh asks for the $(wc -w <<< "$runtime") runtime packages only: $(echo $runtime)"
