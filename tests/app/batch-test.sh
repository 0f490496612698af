#!/usr/bin/env bash
# batch-test.sh LUMORA SAMPLE_DIR
# Runs the batch mode on the sample collection and checks the tree it writes.
set -uo pipefail
lumora="$1"
sample="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/check.sh"
# A trash of the test's own, on the same file system as the output, in a data folder that
# does not exist yet.
export XDG_DATA_HOME="$work/share"
# Settings of their own that hold no key: every setting at its default.
: >"$work/lumora.ini"

"$lumora" "$sample" --output "$work/out" --settings "$work/lumora.ini" 2>"$work/log"
rc=$?
cat "$work/log"
check "the run succeeds" test "$rc" -eq 0
check "one line per album" test "$(grep -c '^Album ' "$work/log")" -eq 4
check "nine logos" test "$(find "$work/out" -name '*.bin' | wc -l)" -eq 9
check "nine BMP and nine JPEG pictures" \
  test "$(find "$work/out" -name '*.bmp' -o -name '*.jpg' | wc -l)" -eq 18
check "the root album's titles in the output folder itself" test -f "$work/out/0002.mp3"
check "the three sub-folder albums numbered" test -d "$work/out/0001" -a -d "$work/out/0003"
check "an MP3 file copied byte for byte" cmp -s "$sample/Abendlieder/02 Abendstern.mp3" "$work/out/0001/0004.mp3"
check "a logo of the player's size" test "$(stat -c %s "$work/out/0001/0004.bin")" -eq 608256
check "a 24-bit BMP of 704 x 576" \
  test "$(od -An -tu2 -j28 -N2 "$work/out/0001/0004.bmp" | tr -d ' ')" -eq 24
check "the settings file is only read" test ! -s "$work/lumora.ini"

# Playlists: on by default for today's files, an album's in its folder, the whole output's at
# the top; off with --no-playlists and by default for the classic reading.
playlist="$work/out/0001/00 Chor Élan - Abendlieder.m3u8"
check "an album's playlist in its folder" test -f "$playlist"
check "it starts with #EXTM3U and lists the album's three titles" \
  test "$(head -c 8 "$playlist")" = "#EXTM3U" -a "$(grep -c '^#EXTINF:[0-9]*,' "$playlist")" -eq 3
check "its paths are the album's MP3 files" grep -qx "0004.mp3" "$playlist"
check "the whole output's playlist lists all nine titles" \
  test "$(grep -c '^#EXTINF:' "$work/out/Lumora.m3u8")" -eq 9
check "the summary names the playlists" grep -q "playlists yes" "$work/log"
"$lumora" "$sample" --output "$work/no-lists" --no-playlists --no-bmp --no-jpg \
  --settings "$work/lumora.ini" 2>/dev/null
check "--no-playlists writes none" test "$(find "$work/no-lists" -name '*.m3u8' | wc -l)" -eq 0
"$lumora" "$sample" --output "$work/classic" --rules classic --no-bmp --no-jpg \
  --settings "$work/lumora.ini" 2>/dev/null
check "the classic reading writes none by default" \
  test "$(find "$work/classic" -name '*.m3u8' | wc -l)" -eq 0
"$lumora" "$sample" --output "$work/classic" --rules classic --playlists --no-bmp --no-jpg \
  --settings "$work/lumora.ini" 2>/dev/null
check "--playlists writes them also for the classic reading" test -f "$work/classic/Lumora.m3u8"
"$lumora" "$sample" --output "$work/classic" --rules classic --no-bmp --no-jpg --clean \
  --settings "$work/lumora.ini" 2>/dev/null
check "the playlists of an earlier run are an earlier output" \
  test "$(find "$work/classic" -name '*.m3u8' | wc -l)" -eq 0

# One worker and more workers than cores write the same bytes as the default run.
for jobs in 1 3; do
  "$lumora" "$sample" --output "$work/jobs-$jobs" --jobs "$jobs" --settings "$work/lumora.ini" 2>/dev/null
  check "--jobs $jobs succeeds" test $? -eq 0
  check "--jobs $jobs writes the same files" diff -r "$work/out" "$work/jobs-$jobs"
done
for jobs in 0 -2 x ""; do
  "$lumora" "$sample" --output "$work/x" --jobs "$jobs" 2>"$work/log"
  check "--jobs '$jobs' is a usage error" test $? -eq 2
  check "--jobs '$jobs' is named with its values" \
    grep -q -- "--jobs takes a positive whole number, not ${jobs:-an empty value}$" "$work/log"
done
check "a usage error writes nothing" test ! -e "$work/x"

"$lumora" "$sample" --output "$work/named" --naming=nr-name --no-bmp --no-jpg --layout 3 \
  --settings "$work/lumora.ini" 2>/dev/null
check "naming by number and name, no pictures" \
  test -f "$work/named/0001-Abendlieder/0004-02 Abendstern.bin" -a \
  ! -e "$work/named/0001-Abendlieder/0004-02 Abendstern.bmp"

# Videos: one per title, then one per album with a chapter for each title, in the folder
# Video at the top named by number, artist and album (ffprobe is the independent reader);
# the audio is AAC unless MP3 is asked for; a wrong form, size or audio is a usage error.
"$lumora" "$sample" --output "$work/video" --video --no-bmp --no-jpg --settings "$work/lumora.ini" 2>"$work/log"
check "--video succeeds" test $? -eq 0
check "--video writes nine title videos" test "$(find "$work/video" -name '*.mp4' | wc -l)" -eq 9
check "a title's video holds H.264 and AAC" \
  test "$(ffprobe -v error -show_entries stream=codec_name -of csv=p=0 "$work/video/0001/0004.mp4" | tr '\n' ' ')" = "h264 aac "
check "the summary names the videos' defaults" \
  grep -q "video one per title, 1920 x 1080, AAC audio$" "$work/log"
"$lumora" "$sample" --output "$work/album-video" --video album --no-bmp --no-jpg \
  --settings "$work/lumora.ini" 2>/dev/null
check "--video album succeeds" test $? -eq 0
check "--video album writes one video per album, all in the folder Video" \
  test "$(find "$work/album-video" -name '*.mp4' | wc -l)" -eq 4 -a \
  "$(find "$work/album-video/Video" -name '*.mp4' | wc -l)" -eq 4
album_video="$work/album-video/Video/0001 Chor Élan - Abendlieder.mp4"
check "an album's video is named by number, artist and album" test -f "$album_video"
check "an album's video has a chapter for each title" \
  test "$(ffprobe -v error -show_chapters -of csv=p=0 "$album_video" | wc -l)" -eq 3
"$lumora" "$sample" --output "$work/album-video" --clean --settings "$work/lumora.ini" 2>/dev/null
check "a run without album videos takes the folder Video for an earlier output" \
  test $? -eq 0 -a ! -e "$work/album-video/Video" -a -d "$XDG_DATA_HOME/Trash/files/Video"
# The settings choose size and audio; the options choose over them, --video-aac as
# --video-audio aac. The summary line names what the run writes.
printf '[Config]\r\nVideoSize=576\r\nVideoAudio=mp3\r\n' >"$work/video.ini"
for options in "::704 x 576, MP3 audio as in the files::mp3" \
  "--video-size 720::1280 x 720, MP3 audio as in the files::mp3" \
  "--video-audio=aac::704 x 576, AAC audio::aac" \
  "--video-aac --video-size=1080::1920 x 1080, AAC audio::aac"; do
  given="${options%%::*}"
  codec="${options##*::}"
  said="${options#*::}"
  said="${said%::*}"
  rm -rf "$work/sized"
  # shellcheck disable=SC2086
  "$lumora" "$sample" --output "$work/sized" --video --no-bmp --no-jpg $given \
    --settings "$work/video.ini" 2>"$work/log"
  check "'$given' succeeds" test $? -eq 0
  check "'$given' writes $said" grep -q "video one per title, $said$" "$work/log"
  check "'$given' writes $codec audio" \
    test "$(ffprobe -v error -select_streams a -show_entries stream=codec_name -of csv=p=0 "$work/sized/0001/0004.mp4")" = "$codec"
done
# A wrong value names its option and the values it takes, also where the value may be left
# out and a mistyped one would read as a second folder, before the folder or after it.
for wrong in "--video=films::--video takes title or album, not films" \
  "--video-size 480::--video-size takes 1080, 720 or 576, not 480" \
  "--video-audio opus::--video-audio takes aac or mp3, not opus" \
  "--rules new::--rules takes today or classic, not new" \
  "--layout 5::--layout takes a number from 1 to 4, not 5" \
  "--video tiltle::--video takes title or album, not tiltle"; do
  "$lumora" "$sample" --output "$work/x" ${wrong%%::*} 2>"$work/log"
  check "${wrong%%::*} is a usage error" test $? -eq 2
  check "${wrong%%::*} names the choices" grep -q -- "^lumora: ${wrong##*::}$" "$work/log"
done
"$lumora" --video tiltle "$sample" --output "$work/x" 2>"$work/log"
check "a wrong value before the folder is a usage error" test $? -eq 2
check "a wrong value before the folder is named as the option's" \
  grep -q -- "^lumora: --video takes title or album, not tiltle$" "$work/log"
"$lumora" --video tiltle --output "$work/x" 2>"$work/log"
check "a wrong value taken for the folder fails" test $? -eq 1
check "a wrong value taken for the folder names the option's values" \
  grep -q -- "(--video takes title or album, not tiltle)$" "$work/log"
check "a usage error writes nothing" test ! -e "$work/x"

# The collection shrinks by the album Zugabe and a root title; its output goes to the same
# folder, where the earlier run's extra titles and album folder would stay beside it.
cp -r "$sample" "$work/less"
rm -r "$work/less/Zugabe" "$work/less/02 Mittagsglut.mp3"
# Temporary files that killed writes left go at the next load (in the collection) and at the
# next run (in the output), and are named, whether or not the run goes on. One that a process
# holds locked is being written and stays, and so do names that are not the temporary files'.
leftover="a temporary file that an interrupted write left behind"
for file in less/Abendlieder/.lumaaaaaa.part out/.lumbbbbbb.part out/0001/.lumcccccc.part \
  out/.lumABC.part out/0001/.lum123456.journal; do
  printf 'half' >"$work/$file"
done
exec 9>"$work/out/.lumheld00.part"
flock -n 9
"$lumora" "$work/less" --output "$work/out" --settings "$work/lumora.ini" 2>"$work/log" 9>&-
rc=$?
cat "$work/log"
check "an earlier output is refused" test "$rc" -eq 1
check "the load names the leftover in the collection" \
  grep -qxF "lumora: Removed $work/less/Abendlieder/.lumaaaaaa.part: $leftover." "$work/log"
check "the run names the leftovers in the output, also when it is refused" \
  grep -qxF "lumora: Removed $work/out/.lumbbbbbb.part: $leftover." "$work/log"
check "and in its album folders" \
  grep -qxF "lumora: Removed $work/out/0001/.lumcccccc.part: $leftover." "$work/log"
check "the leftovers are gone" test ! -e "$work/less/Abendlieder/.lumaaaaaa.part" \
  -a ! -e "$work/out/.lumbbbbbb.part" -a ! -e "$work/out/0001/.lumcccccc.part"
check "a file held locked stays, unnamed" \
  test -e "$work/out/.lumheld00.part" -a "$(grep -c lumheld00 "$work/log")" -eq 0
check "other names stay" test -e "$work/out/.lumABC.part" -a -e "$work/out/0001/.lum123456.journal"
rm "$work/out/.lumABC.part" "$work/out/0001/.lum123456.journal"
exec 9>&-
printf 'half' >"$work/out/0003/.lumdddddd.part"
check "the refusal names the folder, the count and --clean" \
  grep -q "$work/out/ holds 13 .*--clean" "$work/log"
check "the refused folder is left as it was" test "$(find "$work/out" -name '*.bin' | wc -l)" -eq 9
"$lumora" "$work/less" --output "$work/out" --clean --settings "$work/lumora.ini" 2>"$work/log"
check "with --clean the run succeeds" test $? -eq 0
check "with --clean the leftovers are named, the one no longer held too" \
  test "$(grep -cxF -e "lumora: Removed $work/out/.lumheld00.part: $leftover." \
    -e "lumora: Removed $work/out/0003/.lumdddddd.part: $leftover." "$work/log")" -eq 2
check "a leftover is removed, not trashed with its folder" \
  test ! -e "$XDG_DATA_HOME/Trash/files/0003/.lumdddddd.part" -a ! -e "$work/out/.lumheld00.part"
check "with --clean the run says which trash holds the earlier output" \
  grep -qx "Moved 13 entries of the earlier output to the trash $XDG_DATA_HOME/Trash" "$work/log"
"$lumora" "$work/less" --output "$work/fresh" --settings "$work/lumora.ini" 2>/dev/null
check "only the new titles are left, as in a fresh folder" \
  diff <(cd "$work/out" && find . | sort) <(cd "$work/fresh" && find . | sort)
check "the earlier album folder is in the trash" test -f "$XDG_DATA_HOME/Trash/files/0003/0009.mp3"

# The colours of the scheme last used in the window paint the pictures, as in the window:
# the overscan colour (line 4) is red (0x0000FF as BBGGRR).
mkdir -p "$work/schemes"
printf '16711680\r\n0\r\n12632256\r\n255\r\n16711935\r\n65280\r\n16776960\r\n65535\r\n255\r\n12632256\r\n32768\r\n16776960\r\n12632256\r\n' \
  > "$work/schemes/Red.LRF"
printf '[Config]\r\nLastScheme=%s\r\n[Path]\r\nColorPath=%s/\r\n' "$work/schemes/red.lrf" "$work/schemes" \
  > "$work/scheme.ini"
"$lumora" "$sample" --output "$work/red" --no-jpg --settings "$work/scheme.ini" 2>/dev/null
check "the last scheme colours the pictures" \
  test "$(convert "$work/red/0002.bmp" -format '%[hex:p{5,5}]' info:)" = "FF0000"

# A scheme or a cover that cannot be read is missing from the pages: the run writes them
# without it and fails. A FIFO in a scheme's place is refused at once, never waited on.
mkfifo "$work/schemes/Stuck.lrf"
printf '[Config]\r\nLastScheme=%s\r\n[Path]\r\nColorPath=%s/\r\n' "$work/schemes/Stuck.lrf" "$work/schemes" \
  > "$work/fifo.ini"
timeout 60 "$lumora" "$sample" --output "$work/fifo" --no-jpg --settings "$work/fifo.ini" 2>"$work/log"
rc=$?
check "a scheme that is a FIFO is never waited on" test "$rc" -ne 124
check "a FIFO as the last scheme is named" grep -q "^lumora: .*$work/schemes/Stuck.lrf" "$work/log"
check "the run without the scheme still writes every title" \
  test "$(find "$work/fifo" -name '*.bin' | wc -l)" -eq 9
printf 'not a colour\r\n' > "$work/schemes/Broken.lrf"
printf '[Config]\r\nLastScheme=%s\r\n[Path]\r\nColorPath=%s/\r\n' "$work/schemes/Broken.lrf" "$work/schemes" \
  > "$work/broken.ini"
"$lumora" "$sample" --output "$work/broken" --no-jpg --settings "$work/broken.ini" 2>"$work/log"
check "a scheme that cannot be read fails the run" test $? -eq 1
check "the run without the scheme still writes every title" \
  test "$(find "$work/broken" -name '*.bin' | wc -l)" -eq 9
cp -r "$sample" "$work/badcover"
printf 'not a picture' > "$work/badcover/Café Sonnenschein/ALBUM.JPG"
"$lumora" "$work/badcover" --output "$work/badcover-out" --no-jpg --settings "$work/lumora.ini" 2>"$work/log"
check "a cover that cannot be read fails the run" test $? -eq 1
check "the cover is named" grep -q "ALBUM.JPG" "$work/log"

# On a terminal the progress is one line, redrawn in place, instead of a line per album.
printf -v command '%q ' "$lumora" "$sample" --output "$work/tty" --settings "$work/lumora.ini"
script -qec "$command" /dev/null >"$work/tty.log" </dev/null
check "on a terminal the run succeeds" test $? -eq 0
check "on a terminal no line per album" test "$(grep -c 'Album ' "$work/tty.log")" -eq 0
check "the progress line is redrawn in place up to the last title" \
  grep -qaE $'\r9 of 9 titles, [0-9.]+ titles/s, 0:00 left' "$work/tty.log"
check "the summary follows on a line of its own" grep -qa '^Wrote 9 titles in' "$work/tty.log"

# The summary counts one title as one, and the files the load named and did not read.
mkdir -p "$work/one"
cp "$sample/Abendlieder/02 Abendstern.mp3" "$work/one/"
"$lumora" "$work/one" --output "$work/one-out" --settings "$work/lumora.ini" --no-bmp --no-jpg \
  2>"$work/log"
check "one title is one title" grep -qE '^Wrote 1 title in [0-9.]+ s$' "$work/log"
: >"$work/one/a.wma"
for skipped in "1 file" "2 files"; do
  "$lumora" "$work/one" --output "$work/one-${skipped%% *}" --settings "$work/lumora.ini" \
    --rules today \
    --no-bmp --no-jpg 2>"$work/log"
  check "the summary counts $skipped skipped" \
    grep -qE "^Wrote 1 title in [0-9.]+ s; $skipped skipped, see above$" "$work/log"
  : >"$work/one/b.ape"
done

# Albums at any depth: today's rules read a disc album as one album, the classic rules read
# one folder level and name what they leave out ("specified", their older name, is taken too).
song="$sample/Abendlieder/02 Abendstern.mp3"
mkdir -p "$work/deep/Artist/Album/CD1" "$work/deep/Artist/Album/CD2"
cp "$song" "$work/deep/Artist/Album/CD2/a.mp3"
cp "$song" "$work/deep/Artist/Album/CD1/b.mp3"
"$lumora" "$work/deep" --output "$work/deep-out" --settings "$work/lumora.ini" --rules today \
  --no-bmp --no-jpg 2>"$work/log"
check "today's rules read the disc album" test $? -eq 0
check "its titles in one album folder, in disc order" \
  test -f "$work/deep-out/0001/0001.mp3" -a -f "$work/deep-out/0001/0002.mp3"
"$lumora" "$work/deep" --output "$work/deep-x" --settings "$work/lumora.ini" --rules classic \
  2>"$work/log"
check "the classic rules find no album one level down" test $? -eq 1
check "they name the folders they leave out" grep -q "$work/deep/Artist/Album/CD2/" "$work/log"
mkdir -p "$work/deep/Top"
cp "$song" "$work/deep/Top/c.mp3"
"$lumora" "$work/deep" --output "$work/deep-y" --settings "$work/lumora.ini" --rules specified \
  --no-bmp --no-jpg 2>"$work/log"
check "albums left out deeper down are named, and the run still succeeds" \
  test $? -eq 0 -a -f "$work/deep-y/0001/0001.mp3"
check "the run names what it leaves out" grep -q "$work/deep/Artist/Album/CD1/" "$work/log"

# A cover embedded in the files shows on the pages, also in place, where the files move
# before their pages are drawn (the first album's cover is drawn at the load: the second's
# tells).
convert -size 300x300 xc:red "$work/red.jpg"
for album in One Two; do
  mkdir -p "$work/art/Band/$album"
  for n in 1 2; do
    cp "$song" "$work/art/Band/$album/0$n x.mp3"
    eyeD3 --quiet --no-color --v2 -t "Song $n" --add-image "$work/red.jpg:FRONT_COVER" \
      "$work/art/Band/$album/0$n x.mp3" >/dev/null 2>&1
  done
done
"$lumora" "$work/art" --output "$work/art-out" --settings "$work/lumora.ini" --rules today \
  --no-jpg 2>/dev/null
check "a separate output of embedded covers succeeds" test $? -eq 0
check "the page shows the embedded cover" \
  test "$(convert "$work/art-out/0002/0004.bmp" -format '%[fx:p{567,172}.r>0.9&&p{567,172}.g<0.1]' info:)" = "1"
"$lumora" "$work/art" --in-place --settings "$work/lumora.ini" --rules today --no-jpg 2>/dev/null
check "an output in place of embedded covers succeeds" test $? -eq 0
check "its pages are the separate output's" cmp -s "$work/art-out/0002/0004.bmp" "$work/art/0002/0004.bmp"

# Errors name the file or folder and the system's reason.
mkdir "$work/empty"
"$lumora" "$work/empty" --output "$work/x" --settings "$work/lumora.ini" 2>"$work/log"
check "a folder without albums fails" test $? -eq 1
check "a folder without albums says so" grep -qx "lumora: no MP3 album in $work/empty/" "$work/log"
"$lumora" "$work/nothing-here" --output "$work/x" --settings "$work/lumora.ini" 2>"$work/log"
check "a missing folder fails" test $? -eq 1
check "a missing folder is named with the reason" \
  grep -qx "lumora: $work/nothing-here: No such file or directory" "$work/log"
check "nothing is written for it" test ! -e "$work/x"
"$lumora" "$sample" --output "$work/x" --settings "$work/none.ini" 2>"$work/log"
check "a missing settings file fails" test $? -eq 1
check "a missing settings file is named with the reason" \
  grep -qx "lumora: $work/none.ini: No such file or directory" "$work/log"
"$lumora" "$sample" --output "$work/lumora.ini/out" --settings "$work/lumora.ini" 2>"$work/log"
check "an output folder that cannot be made fails" test $? -eq 1
check "the output folder is named with the reason" \
  grep -qx "lumora: $work/lumora.ini/out: Not a directory" "$work/log"
"$lumora" "$sample" --output "$work/x" --layout 7 2>/dev/null
check "a bad option is a usage error" test $? -eq 2

finish batch
