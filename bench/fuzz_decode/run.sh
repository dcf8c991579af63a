#!/usr/bin/env bash
# Builds the image decoding fuzz target with clang (sanitized, in build-fuzz/) and runs it.
#   run.sh SECONDS [LIBFUZZER ARGS...]
# Seeds are small pictures of every kind and bit depth that is read, made with ImageMagick;
# the corpus grows in build-fuzz/decode-corpus across runs. Findings go to
# $ORLU_ARTIFACT_DIR/fuzz-decode (build-fuzz/artifacts without it). Exits 1 on any finding.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:?seconds}
shift
dir="$root/build-fuzz"
CC=clang CXX=clang++ cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORLU_WITH_GUI=OFF \
  -DORLU_BUILD_PAGES=OFF >/dev/null
cmake --build "$dir" -j "${ORLU_JOBS:-4}" --target fuzz_decode >/dev/null

seeds="$dir/decode-seeds" corpus="$dir/decode-corpus"
out="${ORLU_ARTIFACT_DIR:-$dir/artifacts}/fuzz-decode"
mkdir -p "$corpus" "$out"
if [ ! -f "$seeds/.made" ] && command -v convert >/dev/null; then
  rm -rf "$seeds" && mkdir -p "$seeds"
  pic=(-size 13x7 gradient:red-blue -fill white -draw 'point 3,3')
  convert "${pic[@]}" "$seeds/a.png"
  convert "${pic[@]}" -interlace PNG "$seeds/interlaced.png"
  convert "${pic[@]}" -depth 16 "$seeds/deep.png"
  convert "${pic[@]}" -colors 4 PNG8:"$seeds/palette.png"
  convert "${pic[@]}" -colorspace Gray "$seeds/grey.png"
  convert "${pic[@]}" -alpha set -channel A -evaluate set 50% "$seeds/alpha.png"
  convert "${pic[@]}" -quality 50 "$seeds/a.jpg"
  convert "${pic[@]}" -interlace JPEG "$seeds/progressive.jpg"
  convert "${pic[@]}" -colorspace Gray "$seeds/grey.jpg"
  convert "${pic[@]}" -sampling-factor 4:2:0 -define jpeg:arithmetic-coding=true "$seeds/arith.jpg" 2>/dev/null || true
  convert "${pic[@]}" "$seeds/a.gif"
  convert "${pic[@]}" -interlace GIF "$seeds/interlaced.gif"
  convert "${pic[@]}" -transparent white "$seeds/transparent.gif"
  convert "${pic[@]}" BMP3:"$seeds/a24.bmp"
  convert "${pic[@]}" -alpha set BMP:"$seeds/a32.bmp"
  convert "${pic[@]}" -colors 200 -type Palette BMP3:"$seeds/p8.bmp"
  convert "${pic[@]}" -colors 16 -type Palette BMP3:"$seeds/p4.bmp"
  convert "${pic[@]}" -monochrome BMP3:"$seeds/p1.bmp"
  convert "${pic[@]}" -define bmp:subtype=RGB565 BMP:"$seeds/a16.bmp"
  convert "${pic[@]}" BMP2:"$seeds/core.bmp"
  touch "$seeds/.made"
fi

rc=0
ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1" "$dir/bench/fuzz_decode/fuzz_decode" \
  -max_total_time="$seconds" -rss_limit_mb=1024 -malloc_limit_mb=512 -timeout=10 -max_len=65536 \
  -dict="$root/bench/fuzz_decode/decode.dict" -artifact_prefix="$out/" -print_final_stats=1 \
  "$@" "$corpus" "$seeds" || rc=1
if compgen -G "$out/crash-*" >/dev/null || compgen -G "$out/leak-*" >/dev/null ||
  compgen -G "$out/timeout-*" >/dev/null || compgen -G "$out/oom-*" >/dev/null; then
  ls -l "$out"
  rc=1
fi
exit "$rc"
