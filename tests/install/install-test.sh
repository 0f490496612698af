#!/usr/bin/env bash
# install-test.sh BUILD_DIR SOURCE_DIR VERSION
# Installs the build into a temporary prefix and checks the layout and its desktop files,
# then makes the Debian package, unpacks it into a temporary root and runs the programs
# from there, in a read-only folder as an ordinary user.
set -uo pipefail
build="$1"
source_dir="$2"
version="$3"
sample="$source_dir/sample"
work=$(mktemp -d)
# The unpacked programs run as an ordinary user, who must reach the folder.
chmod 755 "$work"
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
source "$source_dir/tests/app/check.sh"

# --- cmake --install
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1
check "cmake --install succeeds" test $? -eq 0
for file in bin/lumora bin/lumora-info bin/mklogo bin/c2bin lib/lumora/libmpegdll.so \
  share/lumora/language.cfg share/applications/org.lumora.Lumora.desktop \
  share/metainfo/org.lumora.Lumora.metainfo.xml share/icons/hicolor/scalable/apps/lumora.svg; do
  check "installed: $file" test -f "$prefix/$file"
done
for name in lumora lumora-info mklogo c2bin; do
  # The manual pages are installed as far as the source tree has them.
  if [ -f "$source_dir/docs/man/$name.1" ]; then
    check "installed: the manual page of $name" test -f "$prefix/share/man/man1/$name.1"
  else
    echo "skipped: no manual page docs/man/$name.1 in the source tree"
  fi
done
check "the programs are executable" test -x "$prefix/bin/lumora" -a -x "$prefix/bin/mklogo"
check "the desktop entry is valid" desktop-file-validate "$prefix/share/applications/org.lumora.Lumora.desktop"
check "the metainfo is valid" appstreamcli validate --no-net --no-color \
  "$prefix/share/metainfo/org.lumora.Lumora.metainfo.xml"
check "the metainfo launches the desktop entry" \
  grep -q '<launchable type="desktop-id">org.lumora.Lumora.desktop</launchable>' \
  "$prefix/share/metainfo/org.lumora.Lumora.metainfo.xml"
check "the icon is well-formed XML" xmllint --noout "$prefix/share/icons/hicolor/scalable/apps/lumora.svg"

# Installed binaries look for libraries in no build folder.
search_paths=$(for f in "$prefix"/bin/* "$prefix"/lib/lumora/*; do
  readelf -d "$f" | grep -E 'R(UN)?PATH'
done)
check "no installed binary has a library search path (RPATH/RUNPATH)" test -z "$search_paths"
check "the decoder library's own libraries all resolve" \
  bash -c "! ldd '$prefix/lib/lumora/libmpegdll.so' | grep -q 'not found'"

# --- cpack -G DEB
(cd "$work" && cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/package") \
  >"$work/cpack.log" 2>&1
rc=$?
check "cpack -G DEB succeeds" test "$rc" -eq 0
[ "$rc" -eq 0 ] || cat "$work/cpack.log"
deb=$(find "$work/package" -maxdepth 1 -name 'lumora_*.deb' | head -n 1)
check "one package lumora_VERSION_ARCH.deb" test -n "$deb" -a -f "$deb"
field() { dpkg-deb -f "$deb" "$1"; }
depends=$(field Depends)
echo "Depends: $depends"
check "package name" test "$(field Package)" = lumora
check "package version is the project's" test "$(field Version)" = "$version"
check "section sound" test "$(field Section)" = sound
check "maintainer" test "$(field Maintainer)" = "Lumora developers"
check "a description" test "$(field Description | wc -l)" -gt 2
for dep in libc6 libqt6widgets6 libqt6gui6 libqt6core6 libjpeg62-turbo libmpg123-0 libout123-0 \
  fonts-liberation2 mpg123; do
  check "depends on $dep" grep -Eq "(^|, )$dep( |,|$)" <<<"$depends"
done

root="$work/root"
dpkg-deb -x "$deb" "$root"
check "the package holds what cmake --install lays out, under /usr" \
  diff <(cd "$prefix" && find . -type f | sort) <(cd "$root/usr" && find . -type f | sort)

# --- the unpacked programs
out=$("$root/usr/bin/lumora-info" --json "$sample/02 Mittagsglut.mp3")
check "the unpacked lumora-info analyses a sample file" \
  grep -q '"version":"2.0","layer":"III"' <<<"$out"

# A place of the ordinary user's own: a copy of the sample, home, configuration, output. Its
# settings say no JPEG pictures, and English labels from the language file; the run shows
# that it read them from XDG_CONFIG_HOME. The program's folder is read-only, as /usr/bin is
# for a user.
user_dir="$work/user"
settings="$user_dir/config/lumora/lumora.ini"
mkdir -p "$user_dir/home" "$user_dir/config/lumora" "$user_dir/runtime"
cp -r "$sample" "$user_dir/sample"
printf '[Config]\nWantJPG=0\nLanguage=English\n' >"$settings"
chmod -R a+rwX "$user_dir"
chmod -R a+rX "$root"
chmod a-w "$root/usr/bin"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  # The superuser may write any folder: run as an ordinary user instead.
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  chown 65534 "$user_dir/runtime"
fi
chmod 700 "$user_dir/runtime"
# PATH without the build folder: the tools come from beside the program.
"${as_user[@]}" env HOME="$user_dir/home" XDG_CONFIG_HOME="$user_dir/config" \
  XDG_DATA_HOME="$user_dir/home/.local/share" XDG_RUNTIME_DIR="$user_dir/runtime" PATH=/usr/bin:/bin \
  "$root/usr/bin/lumora" "$user_dir/sample" --output "$user_dir/out" 2>"$work/batch.log"
rc=$?
cat "$work/batch.log"
check "the unpacked batch mode succeeds" test "$rc" -eq 0
check "nine logos" test "$(find "$user_dir/out" -name '*.bin' | wc -l)" -eq 9
sizes=$(find "$user_dir/out" -name '*.bin' -exec stat -c %s {} + | sort -u)
check "every logo of the player's size" test "$sizes" = 608256
check "nine BMP pictures" test "$(find "$user_dir/out" -name '*.bmp' | wc -l)" -eq 9
check "no JPEG: the settings came from XDG_CONFIG_HOME/lumora" \
  test "$(find "$user_dir/out" -name '*.jpg' | wc -l)" -eq 0
# The build tree's program, with the same settings, draws the same page: the installed one
# found its language file.
"$build/bin/lumora" "$user_dir/sample" --output "$work/reference" --settings "$settings" 2>/dev/null
check "the page as the build tree's program draws it (labels from the installed language file)" \
  cmp "$work/reference/0001/0004.bmp" "$user_dir/out/0001/0004.bmp"
# The window, started as from the desktop menu: it loads the decoder library from the
# installed library folder and keeps its settings in XDG_CONFIG_HOME/lumora.
"${as_user[@]}" env HOME="$user_dir/home" XDG_CONFIG_HOME="$user_dir/config" \
  XDG_DATA_HOME="$user_dir/home/.local/share" XDG_RUNTIME_DIR="$user_dir/runtime" \
  QT_QPA_PLATFORM=offscreen LUMORA_AUDIO_OUTPUT=null LD_DEBUG=files \
  timeout 120 "$root/usr/bin/lumora" 2>"$work/window.log" &
window=$!
# The window writes its layout once it is shown.
for _ in $(seq 1 100); do
  grep -q '^Layout=' "$settings" && break
  sleep 1
done
kill "$window" 2>/dev/null
wait "$window" 2>/dev/null
check "the window writes its settings to XDG_CONFIG_HOME/lumora" grep -q '^Layout=' "$settings"
check "the window loads the decoder library from the installed library folder" \
  grep -q "calling init: $root/usr/lib/lumora/libmpegdll.so" "$work/window.log"
check "nothing written beside the program" \
  diff <(cd "$prefix/bin" && ls) <(cd "$root/usr/bin" && ls)

finish install
