#!/usr/bin/env bash
# lumora-info-test.sh LUMORA_INFO SAMPLE_DIR
# Runs lumora-info on the sample collection and on a missing file.
set -uo pipefail
info="$1"
sample="$2"
source "$(dirname "$0")/check.sh"

out=$("$info" --json "$sample/02 Mittagsglut.mp3" "$sample/Abendlieder/03 Nachtruhe.mp3")
rc=$?
check "sample files analyse (exit 0)" test "$rc" -eq 0
check "one JSON line per file" test "$(printf '%s\n' "$out" | wc -l)" -eq 2
check "untagged file: texts of the audio object" \
  grep -q '"version":"2.0","layer":"III".*"tagged":false,"title":"Unknown Title","artist":"Unknown Artist","album":"\[notag\]"' <<<"$out"
check "VBR file: bit rate -1, tag texts in UTF-8" \
  grep -q '"bitrate":-1,.*"tagged":true,"title":"Nachtruhe – Gute Nacht","artist":"Chor Élan"' <<<"$out"

out=$("$info" "$sample/01 Morgenrot.mp3" /nonexistent/song.mp3 2>/dev/null)
rc=$?
check "a missing file makes the exit code 1" test "$rc" -eq 1
check "the missing file still gets its line with the reset values" \
  grep -q '^/nonexistent/song.mp3: Unknown Layer Unknown, Stereo, 0 kBit/s, 0 Hz, 0 s ( 00:00 )' <<<"$out"
check "the good file before it is reported" grep -q '^.*01 Morgenrot.mp3: 1.0 Layer III, Single-Channel, 32 kBit/s' <<<"$out"

"$info" >/dev/null 2>&1
check "no file is a usage error" test $? -eq 2

# A file name in another encoding and with a line break: JSON stays valid UTF-8 (the byte that
# is not UTF-8 becomes U+FFFD) and the text line stays one line.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
odd="$tmp/"$'Gr\xFC\xDFe\nzwei.mp3'
cp "$sample/01 Morgenrot.mp3" "$odd"
out=$("$info" --json "$odd")
check "an odd name still gives one JSON line" test "$(printf '%s\n' "$out" | wc -l)" -eq 1
valid_utf8() { iconv -f UTF-8 -t UTF-8 >/dev/null; }
check "the JSON line is valid UTF-8" valid_utf8 <<<"$out"
check "bytes that are not UTF-8 become U+FFFD, the line break is escaped" \
  grep -qF "Gr"$'\xEF\xBF\xBD\xEF\xBF\xBD'"e\\nzwei.mp3\"," <<<"$out"
out=$("$info" "$odd")
check "the text line stays one line" test "$(printf '%s\n' "$out" | wc -l)" -eq 1
check "the text line escapes the line break" grep -qF 'e\nzwei.mp3: 1.0 Layer III' <<<"$out"
"$info" --help | grep -q 'U+FFFD'
check "--help says how names are shown" test $? -eq 0

finish lumora-info
