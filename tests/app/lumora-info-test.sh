#!/usr/bin/env bash
# lumora-info-test.sh LUMORA_INFO SAMPLE_DIR
# Runs lumora-info on the sample collection and on files it cannot analyse.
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
check "constant bit rate: its rate, not marked VBR" \
  grep -q '^{"file":".*Mittagsglut.mp3",.*"bitrate":32,"vbr":false,' <<<"$out"
# The Xing file has no one bit rate: the average of its audio (10,375 bytes in 194 frames of
# 576 samples at 22,050 Hz, 16 kBit/s) stands in, as on the album page, marked VBR.
check "VBR file: average bit rate marked VBR, tag texts in UTF-8" \
  grep -q '"bitrate":16,"vbr":true,.*"tagged":true,"title":"Nachtruhe – Gute Nacht","artist":"Chor Élan"' <<<"$out"
out=$("$info" "$sample/Abendlieder/03 Nachtruhe.mp3")
check "VBR file: the text line shows the average and says so" \
  grep -qF 'Nachtruhe.mp3: 2.0 Layer III, Joint-Stereo, 16 kBit/s (VBR, average), 22050 Hz,' <<<"$out"

# Files that cannot be analysed: each is named with the reason on standard error and gets no
# facts; the files around them are analysed all the same.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
printf 'no audio in here, only text that goes on for a while\n' >"$tmp/text.mp3"
"$info" "$sample/01 Morgenrot.mp3" /nonexistent/song.mp3 "$tmp" "$tmp/text.mp3" \
  "$sample/02 Mittagsglut.mp3" >"$tmp/out" 2>"$tmp/err"
check "a file that cannot be analysed makes the exit code 1" test $? -eq 1
check "each failure is named with its reason on stderr" diff - "$tmp/err" <<END
lumora-info: /nonexistent/song.mp3: No such file or directory
lumora-info: $tmp: Is a directory
lumora-info: $tmp/text.mp3: no MPEG audio frame found
END
check "the analysed files have their lines" test "$(grep -c \
  -e 'Morgenrot.mp3: 1.0 Layer III, Single-Channel, 32 kBit/s, 32000 Hz' \
  -e 'Mittagsglut.mp3: 2.0 Layer III' "$tmp/out")" -eq 2
check "and the others none" test "$(wc -l <"$tmp/out")" -eq 2
out=$("$info" --json "$sample/01 Morgenrot.mp3" /nonexistent/song.mp3 2>/dev/null)
check "with --json a failed file's line holds its name and the error only" \
  test "$(sed -n 2p <<<"$out")" = '{"file":"/nonexistent/song.mp3","error":"No such file or directory"}'
check "with --json the analysed file keeps its facts" \
  grep -q '^{"file":".*Morgenrot.mp3","version":"1.0"' <<<"$out"

"$info" >/dev/null 2>&1
check "no file is a usage error" test $? -eq 2
"$info" -- --json >/dev/null 2>"$tmp/err"
check "after -- an argument is a file, not an option" \
  grep -qx 'lumora-info: --json: No such file or directory' "$tmp/err"

# A file name in another encoding and with a line break: JSON stays valid UTF-8 (the byte that
# is not UTF-8 becomes U+FFFD) and the text line stays one line.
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
