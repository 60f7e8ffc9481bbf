#!/bin/sh
# qrxreplay as a command: standard input, files fed in order, exit codes.
set -u
bin=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

out=$(printf 'ab' | "$bin" --rows 1 --cols 3) || fail "stdin run"
[ "$out" = "$(printf 'cursor 0 2\nab.')" ] || fail "stdin report: $out"

printf 'x\033[' > "$dir/one"
printf '2Jy' > "$dir/two"
out=$("$bin" --rows 1 --cols 3 "$dir/one" "$dir/two") || fail "file run"
[ "$out" = "$(printf 'cursor 0 1\ny  ')" ] || fail "files in order, a sequence across them: $out"

"$bin" --rows 99 < /dev/null 2> "$dir/err" && fail "bad option accepted"
grep -q -- '--rows' "$dir/err" || fail "no message for a bad option"
"$bin" "$dir/missing" 2> "$dir/err" && fail "missing file accepted"
grep -q missing "$dir/err" || fail "no message for a missing file"

out=$(printf 'hello\r\n' | "$bin" --bench) || fail "bench run"
echo "$out" | grep -q '^MB/s: [0-9.]*$' || fail "bench output: $out"
echo "ok"
