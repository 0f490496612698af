#!/usr/bin/env bash
# Installs the Debian packages Lumora needs to build, run and test, and only those that
# are missing. Used by run.sh and test.sh; a fresh machine has g++, cmake and GoogleTest.
set -euo pipefail

packages=(
  pkg-config
  qt6-base-dev            # Qt Core, Gui, Widgets, Test, offscreen and xcb platforms
  qt6-translations-l10n   # Qt's own texts (buttons of the platform's boxes) in the chosen language
  libjpeg-dev             # JPEG encode and decode
  libtag1-dev             # ID3v2 tags: read and written through TagLib
  zlib1g-dev              # compressed ID3v2 frames, unpacked with a limit
  fonts-liberation2       # "Arial" resolves to Liberation Sans
  fontconfig
  libmpg123-dev           # decoder library: libmpg123 and libout123
  mpg123                  # libout123's output modules
  libpulse-dev            # decoder library: live output through the sound server
  pulseaudio pulseaudio-utils   # a private sound server for the live playback tests
  libsane-dev libsane1    # scanner layer: SANE and its backends, among them "test"
  libgtest-dev            # unit tests
  xvfb xauth xdotool imagemagick   # real window under a virtual display, screenshots
  lame sox                # test fixtures made by an independent encoder
  eyed3 id3v2 python3-mutagen   # test fixtures tagged and read back by independent taggers
  groff-base              # the manual pages are checked by rendering them
  ffmpeg                  # the scripted page of bench/imagemagick-page.sh, for comparison
  libavformat-dev libavcodec-dev libavutil-dev libswresample-dev libswscale-dev   # video output: MP4, H.264 (x264), AAC, the HD page in BT.709; facts and decoding of FLAC, M4A, Ogg, Opus, WAV
  gstreamer1.0-tools gstreamer1.0-libav gstreamer1.0-plugins-good gstreamer1.0-plugins-bad mpv   # the videos played by independent players in the tests
  libmp3lame-dev          # the player's MP3 made from titles of other formats, in-process
  flac opus-tools vorbis-tools   # test fixtures of other formats made by independent encoders
  clang libclang-rt-14-dev  # fuzz targets: libFuzzer and the sanitizers (scripts/fuzz.sh)
  dpkg-dev                # cpack's Debian package: dpkg-shlibdeps finds the dependencies
  desktop-file-utils appstream libxml2-utils   # validators of the installed desktop files
  exfatprogs exfat-fuse fusefat mtools dosfstools fuse3   # output tests on FAT and exFAT images, mounted without kernel modules
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing missing packages: ${missing[*]}" >&2
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
