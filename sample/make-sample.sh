#!/usr/bin/env bash
# Regenerates the bundled sample collection in this folder: four small albums of
# synthesised tones (sox), encoded at low bit rates (lame), with hand-written ID3v1.1
# tags in Windows-1252, one album cover and one track background picture.
#
# Everything the collection holds is made here: the MP3 files of the root album and the
# three album sub-folders, which are deleted and written anew. Other files in this folder
# (this script, README.md) are left alone. The same tools give the same bytes on every run.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

for tool in sox lame convert fc-match python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "make-sample.sh: '$tool' is needed but not installed" >&2
    exit 1
  fi
done

albums=("Abendlieder" "Café Sonnenschein" "Zugabe")

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# tone OUT CHANNELS SECONDS SYNTH-ARGS... : a 44.1 kHz 16-bit WAV, faded in and out so
# no title starts or ends with a click. -D (no dither) keeps the output repeatable.
tone() {
  local out="$1" channels="$2" seconds="$3"
  shift 3
  sox -V1 -D -R -n -r 44100 -c "$channels" -b 16 "$out" \
    synth "$seconds" "$@" fade q 0.3 "$seconds" 0.6 gain -n -3
}

# encode WAV MP3 LAME-OPTIONS... : no ID3 tag from lame; the sample rate is always given
# explicitly, since lame otherwise picks one to suit the bit rate.
encode() {
  local wav="$1" mp3="$2"
  shift 2
  lame --quiet --noreplaygain "$@" "$wav" "$mp3"
}

# tag MP3 TITLE ARTIST ALBUM YEAR COMMENT TRACK GENRE : appends an ID3v1.1 block. The
# texts are given in UTF-8 and written as Windows-1252 bytes, zero-padded.
tag() {
  python3 - "$@" <<'PY'
import sys

path, title, artist, album, year, comment, track, genre = sys.argv[1:]

def field(text, size):
    raw = text.encode("cp1252")
    if len(raw) > size:
        sys.exit(f"{path}: '{text}' is longer than {size} bytes")
    return raw.ljust(size, b"\0")

block = (b"TAG" + field(title, 30) + field(artist, 30) + field(album, 30)
         + field(year, 4) + field(comment, 28) + b"\0"
         + bytes([int(track), int(genre)]))
assert len(block) == 128
with open(path, "r+b") as f:
    data = f.read()
    if data[-128:-125] == b"TAG":
        f.seek(len(data) - 128)
        f.truncate()
    f.seek(0, 2)
    f.write(block)
PY
}

# --- Root album: the two titles directly in this folder --------------------------------
# MPEG-1, 32 kHz, 32 kbit/s, mono; a rising sweep.
tone "$work/a.wav" 1 4 sine 220-880
encode "$work/a.wav" "$work/01 Morgenrot.mp3" -b 32 -m m --resample 32
tag "$work/01 Morgenrot.mp3" "Morgenrot" "Jürgen Müller" \
  "Grüße vom Morgen bis zum Abend" "2024" "Sinus-Glissando" 1 12

# Untagged. MPEG-2, 22.05 kHz, 32 kbit/s, joint stereo; a fifth, one note per channel.
tone "$work/b.wav" 2 5 sine 330 sine 495
encode "$work/b.wav" "$work/02 Mittagsglut.mp3" -b 32 -m j --resample 22.05

# --- Abendlieder: a track background picture beside the second title -------------------
mkdir "$work/Abendlieder"
# MPEG-2, 24 kHz, 32 kbit/s, mono; an A minor chord.
tone "$work/c.wav" 1 5 sine 220 sine 261.63 sine 329.63
encode "$work/c.wav" "$work/Abendlieder/01 Abendrot.mp3" -b 32 -m m --resample 24
tag "$work/Abendlieder/01 Abendrot.mp3" "Abendrot" "Chor Élan" "Abendlieder" \
  "2023" "Grüße an alle Sänger" 1 32

# MPEG-2, 22.05 kHz, 48 kbit/s, joint stereo; plucked strings, a different note per side.
tone "$work/d.wav" 2 6 pluck A3 pluck E4
encode "$work/d.wav" "$work/Abendlieder/02 Abendstern.mp3" -b 48 -m j --resample 22.05
tag "$work/Abendlieder/02 Abendstern.mp3" "Abendstern" "Chor Élan" "Abendlieder" \
  "2023" "Sternklar" 2 32
convert -seed 7 -size 704x576 plasma:midnightblue-black -blur 0x3 \
  -fill '#ffe9a8' -draw 'circle 520,150 526,150' -draw 'circle 180,90 183,90' \
  -draw 'circle 330,210 333,210' -draw 'circle 610,330 613,330' \
  -strip -quality 35 "$work/Abendlieder/!02 Abendstern.jpg"

# Variable bit rate: lame writes a Xing header into the first frame. MPEG-2, 22.05 kHz,
# joint stereo; a falling sweep.
tone "$work/e.wav" 2 5 sine 660-165 sine 440-110
encode "$work/e.wav" "$work/Abendlieder/03 Nachtruhe.mp3" -V 7 -m j --resample 22.05
tag "$work/Abendlieder/03 Nachtruhe.mp3" "Nachtruhe – Gute Nacht" "Chor Élan" \
  "Abendlieder" "2023" "Leise, bitte" 3 32

# --- Café Sonnenschein: the album cover -------------------------------------------------
mkdir "$work/Café Sonnenschein"
# MPEG-1, 32 kHz, 40 kbit/s, joint stereo; a major seventh chord.
tone "$work/f.wav" 2 4 sine 261.63 sine 329.63 sine 392 sine 493.88
encode "$work/f.wav" "$work/Café Sonnenschein/01 Café au lait.mp3" -b 40 -m j --resample 32
tag "$work/Café Sonnenschein/01 Café au lait.mp3" "Café au lait" "Müller & Söhne" \
  "Café Sonnenschein" "2022" "Kaffeehausmusik" 1 8

# MPEG-1, 32 kHz, 32 kbit/s, stereo; a triangle wave on one side, a square on the other.
tone "$work/g.wav" 2 3 triangle 392 square 196
encode "$work/g.wav" "$work/Café Sonnenschein/02 Kuchenzeit.mp3" -b 32 -m s --resample 32
tag "$work/Café Sonnenschein/02 Kuchenzeit.mp3" "Kuchenzeit" "Müller & Söhne" \
  "Café Sonnenschein" "2022" "Mit Sahne, bitte!" 2 8
# ImageMagick's own default font is often missing; any bold sans face will do.
font="$(fc-match -f '%{file}' 'sans:bold')"
convert -size 200x200 gradient:'#f6c453-#c0392b' -font "$font" -gravity center -fill white \
  -pointsize 44 -annotate 0 'Café' -strip -quality 60 \
  "$work/Café Sonnenschein/ALBUM.JPG"

# --- Zugabe ------------------------------------------------------------------------------
mkdir "$work/Zugabe"
# MPEG-2, 16 kHz, 24 kbit/s, mono; a plucked arpeggio repeated.
tone "$work/h.wav" 1 4 pluck C4 pluck E4 pluck G4
encode "$work/h.wav" "$work/Zugabe/01 Noch einmal.mp3" -b 24 -m m --resample 16
tag "$work/Zugabe/01 Noch einmal.mp3" "Noch einmal" "Élan Quartett" "Zugabe!" \
  "2021" "Auf vielfachen Wunsch" 1 98

# MPEG-2, 24 kHz, 32 kbit/s, joint stereo; a slow two-note tremolo.
tone "$work/i.wav" 2 5 sine 293.66 sine 440 tremolo 3 60
encode "$work/i.wav" "$work/Zugabe/02 Kehraus.mp3" -b 32 -m j --resample 24
tag "$work/Zugabe/02 Kehraus.mp3" "Kehraus" "Élan Quartett" "Zugabe!" \
  "2021" "Danke schön!" 2 98

# --- Replace the old collection with the new one ------------------------------------------
for album in "${albums[@]}"; do
  rm -rf "${here:?}/$album"
  mv "$work/$album" "$here/$album"
done
find "$here" -maxdepth 1 -type f -iname '*.mp3' -delete
mv "$work"/*.mp3 "$here/"
