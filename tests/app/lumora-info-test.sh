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
# An ID3v1 tag with quotes, a backslash, control characters, DEL and Windows-1252 letters
# (0x81 and 0x9D are none), in a file whose name holds quotes, a backslash, DEL and a control
# character: every byte of both lines is fixed.
odd1="$tmp/"$'"quoted" back\\slash \x7F\x01.mp3'
cp "$sample/01 Morgenrot.mp3" "$odd1"
python3 - "$odd1" <<'END'
import sys
def field(text, size): return text.ljust(size, b'\0')[:size]
tag = (b'TAG' + field(b'Say "hi"\\ \x01\x7f \xe9\x80\x81\x9d end', 30)
       + field(b'Tab\there\nnew', 30) + field(b'\xff\xfe\x00rest', 30) + b'19\x009'
       + field(b'comment \x1f', 28) + b'\x00\x07\x0c')
open(sys.argv[1], 'ab').write(tag)
END
letters=$'\x7F \xC3\xA9\xE2\x82\xAC\xC2\x81\xC2\x9D end'
album=$'"\xC3\xBF\xC3\xBE"'
facts='1.0 Layer III, Single-Channel, 32 kBit/s, 32000 Hz, 4 s ( 00:04 ), frame 144 bytes, first frame at 0'
title='"Say \x22hi\x22\x5C \x01'"$letters"'"'
check "odd ID3v1 bytes and an odd name in the text line" test "$("$info" "$odd1")" = \
  "$tmp/\"quoted\" back\\\\slash \\x7F\\x01.mp3: $facts, tagged: title $title, artist \"Tab\\x09here\\x0Anew\", album $album, year \"19\\x009\", comment \"comment \\x1F\", genre 12, track 7; no ID3v2; shown: title $title, artist \"Tab\\x09here\\x0Anew\", album $album"
title='"Say \"hi\"\\ \u0001'"$letters"'"'
check "odd ID3v1 bytes and an odd name in JSON" test "$("$info" --json "$odd1")" = \
  "{\"file\":\"$tmp/\\\"quoted\\\" back\\\\slash "$'\x7F'"\\u0001.mp3\",\"version\":\"1.0\",\"layer\":\"III\",\"mode\":\"Single-Channel\",\"bitrate\":32,\"vbr\":false,\"samplerate\":32000,\"duration\":4,\"time\":\"( 00:04 )\",\"framelength\":144,\"firstframe\":0,\"tagged\":true,\"title\":$title,\"artist\":\"Tab\\there\\nnew\",\"album\":$album,\"year\":\"19\\u00009\",\"comment\":\"comment \\u001F\",\"genre\":12,\"track\":7,\"id3v2\":null,\"shown\":{\"title\":$title,\"artist\":\"Tab\\there\\nnew\",\"album\":$album}}"
"$info" --help | grep -q 'U+FFFD'
check "--help says how names are shown" test $? -eq 0

# ID3v2 tags written by independent taggers: the tag's version, texts and pictures, and the
# texts the page shows (ID3v2, else ID3v1, else a guess from the names).
mkdir "$tmp/Band - Platte"
untagged="$sample/02 Mittagsglut.mp3"
v24="$tmp/Band - Platte/01 - Lied.mp3"
cp "$untagged" "$v24"
printf '\x89PNG\r\n\x1a\nfront' >"$tmp/front.png"
eyeD3 --quiet --no-color --to-v2.4 --encoding utf8 -t "夜に駆ける" -a "YOASOBI" \
  -A "THE BOOK" --add-image "$tmp/front.png:FRONT_COVER" "$v24" >/dev/null
out=$("$info" "$v24")
check "ID3v2.4: version, texts and pictures in the text line" \
  grep -qF '; ID3v2.4: title "夜に駆ける", artist "YOASOBI", album "THE BOOK", pictures 1; shown: title "夜に駆ける", artist "YOASOBI", album "THE BOOK"' <<<"$out"
check "the ID3v1 part of the line is unchanged" \
  grep -qF 'untagged: title "Unknown Title", artist "Unknown Artist", album "[notag]"' <<<"$out"
out=$("$info" --json "$v24")
check "ID3v2 and shown texts in JSON" grep -qF \
  ',"track":0,"id3v2":{"version":4,"title":"夜に駆ける","artist":"YOASOBI","album":"THE BOOK","pictures":1},"shown":{"title":"夜に駆ける","artist":"YOASOBI","album":"THE BOOK"}}' <<<"$out"

# No ID3v2 tag and no ID3v1 tag: the names tell, "Artist - Album" and "01 - Title".
guessed="$tmp/Band - Platte/02 - Zweites Lied.mp3"
cp "$untagged" "$guessed"
out=$("$info" --json "$guessed")
check "no ID3v2 tag is null; the shown texts come from the names" grep -qF \
  '"id3v2":null,"shown":{"title":"Zweites Lied","artist":"Band","album":"Platte"}}' <<<"$out"
check "and the text line says so" grep -qF '; no ID3v2; shown: title "Zweites Lied", artist "Band"' \
  <<<"$("$info" "$guessed")"

# ID3v2.3 in ISO-8859-1 beside an ID3v1 tag (id3lib writes both).
both="$tmp/both.mp3"
cp "$untagged" "$both"
id3v2 -t "Caf$(printf '\xe9')" -a "Erste" -A "Alb" "$both"
out=$("$info" "$both")
check "the ID3v1 tag id3lib writes beside ID3v2.3" \
  grep -qF 'tagged: title "Café", artist "Erste"' <<<"$out"
check "the ID3v2.3 texts" grep -qF '; ID3v2.3: title "Café", artist "Erste", album "Alb", pictures 0' <<<"$out"
# An ID3v2 tag without an artist, an ID3v1 tag with one only: the page shows that one.
split="$tmp/split.mp3"
cp "$untagged" "$split"
mid3v2 -t "Titel" -A "Alb" "$split"
id3v2 -1 -a "Erste" "$split"
check "an artist missing from ID3v2 comes from ID3v1" \
  grep -qF 'artist "", album "Alb", pictures 0; shown: title "Titel", artist "Erste", album "Alb"' \
  <<<"$("$info" "$split")"

# Quotes, backslashes and control characters in ID3v2 texts: JSON stays valid and keeps them.
odd24="$tmp/odd.mp3"
cp "$untagged" "$odd24"
mid3v2 -t $'Say "hi"\\ \t now' -a $'Two\nLines' "$odd24"
out=$("$info" --json "$odd24" "$v24" "$guessed" "$sample/01 Morgenrot.mp3")
valid_json() { python3 -c 'import json, sys; [json.loads(line) for line in sys.stdin]'; }
check "every JSON line with ID3v2 texts is valid JSON" valid_json <<<"$out"
check "ID3v2 texts escaped in JSON" \
  grep -qF '"id3v2":{"version":4,"title":"Say \"hi\"\\ \t now","artist":"Two\nLines",' <<<"$out"
out=$("$info" "$odd24")
check "ID3v2 texts quoted in the text line, still one line" test "$(wc -l <<<"$out")" -eq 1
check "with quotes and control characters as \xNN" \
  grep -qF 'ID3v2.4: title "Say \x22hi\x22\x5C \x09 now", artist "Two\x0ALines"' <<<"$out"

# An empty file and one with tags only hold no audio frame: both are refused alike.
: >"$tmp/empty.mp3"
printf 'ID3\x03\x00\x00\x00\x00\x00\x0aTIT2\x00\x00\x00\x00\x00\x00' >"$tmp/tags-only.mp3"
"$info" "$tmp/empty.mp3" "$tmp/tags-only.mp3" >"$tmp/out" 2>"$tmp/err"
check "an empty file is refused like a file with tags only" test $? -eq 1
check "both named with the same reason" diff - "$tmp/err" <<END
lumora-info: $tmp/empty.mp3: no MPEG audio frame found
lumora-info: $tmp/tags-only.mp3: no MPEG audio frame found
END
check "and neither gets a line" test ! -s "$tmp/out"

# A compressed title that unpacks to 64 MB: the tag is refused, named, and nothing of it shown.
bomb="$tmp/bomb.mp3"
python3 - "$bomb" "$untagged" <<'END'
import sys, zlib
text = b"\x00" + b"a" * (64 << 20)
packed = zlib.compress(text, 9)
size = len(text)
data = bytes([size >> 21 & 0x7F, size >> 14 & 0x7F, size >> 7 & 0x7F, size & 0x7F]) + packed
def syncsafe(n): return bytes([n >> 21 & 0x7F, n >> 14 & 0x7F, n >> 7 & 0x7F, n & 0x7F])
frame = b"TIT2" + syncsafe(len(data)) + b"\x00\x09" + data
tag = b"ID3\x04\x00\x00" + syncsafe(len(frame)) + frame
open(sys.argv[1], "wb").write(tag + open(sys.argv[2], "rb").read())
END
"$info" "$bomb" >"$tmp/out" 2>"$tmp/err"
check "a tag beyond its bounds makes the exit code 1" test $? -eq 1
check "the file is named with the reason" grep -qF \
  "lumora-info: $bomb: the ID3v2 tag is not read: a text frame of more than 1048576 bytes" "$tmp/err"
check "and the title is not shown" test ! -s "$tmp/out"
out=$("$info" --json "$bomb" 2>/dev/null)
check "with --json its line is the error line" \
  grep -q '^{"file":".*bomb.mp3","error":"the ID3v2 tag is not read: a text frame of more than 1048576 bytes"}$' <<<"$out"

# lumora-info loads no Qt library, which takes most of a small program's start.
no_qt() { ! readelf -d "$info" | grep -q 'NEEDED.*libQt'; }
if [ "$(uname -s)" = Linux ] && command -v readelf >/dev/null; then
  check "lumora-info needs no Qt library" no_qt
fi

finish lumora-info
