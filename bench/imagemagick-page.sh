#!/usr/bin/env bash
# imagemagick-page.sh [TITLES] [LUMORA]
# The yardstick for the output run: the same kind of page as Lumora's (704 x 576: the header,
# 19 rows of numbered titles with their times, the selection bar, the framed cover, the panel of
# MPEG facts and the page sign) scripted with ImageMagick's convert for each of TITLES titles
# (20 by default), written as BMP and JPEG, turned into the player's planar yuv420p file by
# ffmpeg, and the MP3 file copied beside them. Prints the time per title.
# Given the path of the lumora program, it also runs the batch mode on a generated collection
# of TITLES short silent MP3 files (albums of 20, with a cover each), once with a worker for
# each processor core and once with one worker, and prints its time per title, loading
# included, and how many times faster it is.
# Needs imagemagick, ffmpeg and fontconfig (scripts/install-deps.sh).
set -euo pipefail
titles="${1:-20}"
lumora="${2:-}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

per_title_ms() { awk -v a="$1" -v b="$2" -v n="$titles" 'BEGIN { print (b - a) * 1000 / n }'; }

font=$(fc-match -f '%{file}' 'Arial:bold') # the page's font

# The collection: one second of silence as an MP3 file, copied for every title, and a cover.
ffmpeg -loglevel error -f lavfi -i anullsrc=r=44100:cl=stereo -t 1 -c:a libmp3lame -b:a 128k \
  "$work/silence.mp3"
convert -size 300x300 gradient:'#c04020-#204080' -font "$font" -fill white -pointsize 60 -gravity center \
  -annotate +0+0 'Cover' -quality 90 "$work/cover.jpg"
for ((i = 0; i < titles; i++)); do
  album="$work/music/Album $((i / 20 + 1))"
  mkdir -p "$album"
  cp "$work/silence.mp3" "$album/Title $((i + 1)).mp3"
  [ $((i % 20)) -eq 0 ] && cp "$work/cover.jpg" "$album/ALBUM.JPG"
done

mkdir -p "$work/im"
# Wall-clock, user and system seconds of a command and the processes it waited for.
TIMEFORMAT='%R %U %S'
# The page of Lumora's first layout with its default colours: the album's artist and name, 19
# rows of number, hyphen, title and time, the selection bar, the framed cover, the panel of MPEG
# facts with its underlined heading, and the page sign.
im_pages() {
  for ((i = 0; i < titles; i++)); do
    album=$((i / 20 + 1))
    first=$((i / 20 * 20))
    row=$((i % 20 % 19)) # 19 rows on a page
    page_first=$((first + i % 20 / 19 * 19))
    args=()
    for ((r = 0; r < 19 && page_first + r < first + 20 && page_first + r < titles; r++)); do
      y=$((88 + 25 * r))
      args+=(-fill yellow -annotate "+40+$y" "$(printf '%03d' $((page_first + r + 1)))"
        -fill white -annotate "+75+$y" "-"
        -fill cyan -annotate "+85+$y" "Title $((page_first + r + 1))"
        -fill red -annotate "+390+$y" "( 00:01 )")
    done
    if ((page_first == first)); then sign='>>'; else sign='<<'; fi
    bar=$((70 + 25 * row))
    base="$work/im/$(printf '%04d' $((i + 1)))"
    convert -size 704x576 xc:black \
      \( "$work/music/Album $album/ALBUM.JPG" -resize 200x200! -bordercolor '#c0c0c0' -border 2 \) \
      -geometry +466+70 -composite \
      -fill blue -draw "rectangle 35,$bar 465,$((bar + 25))" \
      -font "$font" -pointsize 35 -fill magenta -annotate +40+62 "Artist $album" \
      -fill white -annotate +215+62 "-" -fill lime -annotate +235+62 "Album $album" \
      -pointsize 19 "${args[@]}" \
      -pointsize 15 -fill green -annotate +496+314 "MP3 Informationen" \
      -draw "line 496,317 639,317" \
      -annotate +470+354 "MPEG Version:" -annotate +470+394 "Modus:" \
      -annotate +470+434 "Bitrate:" -annotate +470+474 "Sample Rate:" \
      -fill cyan -annotate +578+374 "1.0 Layer III" -annotate +571+414 "Joint-Stereo" \
      -annotate +590+454 "128 kBit/s" -annotate +596+494 "44100 Hz" \
      -pointsize 19 -fill white -annotate +645+537 "$sign" \
      -type TrueColor -write "BMP3:$base.bmp" -quality 75 "$base.jpg"
    ffmpeg -loglevel error -y -i "$base.bmp" -pix_fmt yuv420p -f rawvideo "$base.bin"
    cp "$work/music/Album $album/Title $((i + 1)).mp3" "$base.mp3"
  done
}
# Each timed part starts with nothing left to write back from the part before it.
sync
{ time im_pages 2>&3; } 3>&2 2>"$work/im.time"
read -r wall user sys <"$work/im.time"
im=$(per_title_ms 0 "$wall")
im_cpu=$(per_title_ms 0 "$(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }')")
printf 'ImageMagick and ffmpeg: %d titles, %.1f ms per title (processor time %.1f ms)\n' \
  "$titles" "$im" "$im_cpu"

if [ -n "$lumora" ]; then
  : >"$work/lumora.ini" # an empty settings file: every setting at its default
  ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", a / b }'; }
  # batch_run WHAT [OPTIONS...]: the batch mode on the collection, timed.
  batch_run() {
    local what=$1
    shift
    rm -rf "$work/out"
    sync
    if ! { time "$lumora" "$work/music" --output "$work/out" --settings "$work/lumora.ini" \
      "$@" 2>"$work/log"; } 2>"$work/batch.time"; then
      cat "$work/log" >&2
      exit 1
    fi
    read -r wall user sys <"$work/batch.time"
    batch=$(per_title_ms 0 "$wall")
    batch_cpu=$(per_title_ms 0 "$(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }')")
    printf 'lumora batch mode, %s: %d titles, %.1f ms per title (processor time %.1f ms; %s)\n' \
      "$what" "$titles" "$batch" "$batch_cpu" "$(tail -1 "$work/log")"
    printf '  %s x faster per title (goal >= 30), %s x less processor time\n' \
      "$(ratio "$im" "$batch")" "$(ratio "$im_cpu" "$batch_cpu")"
  }
  batch_run "a worker per core"
  batch_run "one worker" --jobs 1
fi
