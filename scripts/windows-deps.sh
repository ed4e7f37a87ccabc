#!/usr/bin/env bash
# Builds the static wxWidgets for Windows (wxMSW) that qdemanager.exe links,
# once per machine: from Debian's wxwidgets3.2 source package, cross-built with
# mingw-w64 into a cache folder named for the version and the options. A later
# run finds it there and builds nothing.
#   scripts/windows-deps.sh            build if missing; print the folder
#   scripts/windows-deps.sh --prefix   only print the folder (for CMake)
# The folder holds bin/wx-config. QDE_WINDOWS_CACHE overrides where the
# folders live (default /var/cache/qdeth-windows as root, else ~/.cache).
set -euo pipefail

source_package=wxwidgets3.2
version=3.2.2+dfsg-2
host=x86_64-w64-mingw32
# The compilers of cmake/mingw-w64-x86_64.cmake: one C++ library for all.
export CC=$host-gcc-posix CXX=$host-g++-posix
# Debian's copy has none of the bundled image and XML libraries; the About
# logo is a BMP, which wxMSW reads on its own. Only the parts the manager and
# its tests use are built (wxGrid needs the header and list controls, the file
# dialog the tree control and radio buttons), without optimisation and with
# precompiled headers: the library builds in a few minutes on two cores, and
# a window program's speed lies in Windows's own controls.
configure_options=(
  --host=$host --build=x86_64-linux-gnu --disable-shared --with-msw
  --without-libpng --without-libjpeg --without-libtiff --without-expat --without-zlib
  --without-opengl --without-liblzma --without-libmspack --without-regex
  --disable-all-features --disable-tests --disable-optimise --enable-pch
  # base and net
  --enable-unicode --enable-intl --enable-log --enable-timer --enable-datetime --enable-file
  --enable-ffile --enable-filesystem --enable-stdpaths --enable-streams --enable-longlong
  --enable-threads --enable-sockets --enable-ipc --enable-cmdline --enable-textbuf --enable-textfile
  --enable-fontmap --enable-dynlib --enable-dynamicloader --enable-regkey --enable-mimetype
  --enable-sysoptions --enable-geometry --enable-variant --enable-any --enable-stopwatch
  --enable-exceptions
  # the window and its dialogs
  --enable-controls --enable-button --enable-bmpbutton --enable-checkbox --enable-radiobtn
  --enable-combobox --enable-choice --enable-listbox --enable-textctrl --enable-gauge
  --enable-spinctrl --enable-spinbtn --enable-grid --enable-headerctrl --enable-listctrl
  --enable-treectrl --enable-notebook --enable-statbox --enable-stattext --enable-statbmp
  --enable-statline --enable-imaglist --enable-menus --enable-menubar --enable-msgdlg
  --enable-filedlg --enable-popupwin --enable-caret --enable-scrollbar --enable-tooltips
  --enable-accel --enable-validators --enable-mousewheel --enable-loggui --enable-display
  --enable-image --enable-ico_cur --enable-pnm --enable-xpm --enable-artstd --enable-palette
  --enable-graphics_ctx --enable-dccache --enable-uxtheme --enable-wxdib
  --enable-ole --enable-dataobj --enable-clipboard --enable-accessibility
  # the tests' simulated mouse and keyboard
  --enable-uiactionsim
)

if [[ -n ${QDE_WINDOWS_CACHE:-} ]]; then
  cache=$QDE_WINDOWS_CACHE
elif [[ $EUID -eq 0 ]]; then
  cache=/var/cache/qdeth-windows
else
  cache=${XDG_CACHE_HOME:-$HOME/.cache}/qdeth-windows
fi
compiler=$($CXX --version | head -n 1)
key=$(printf '%s\n' "$version" "$compiler" "${configure_options[@]}" | sha256sum | cut -c1-12)
prefix=$cache/wxmsw-${version%%+*}-$key

if [[ ${1:-} == --prefix ]]; then
  echo "$prefix"
  exit 0
fi
if [[ -x $prefix/bin/wx-config ]]; then
  echo "$prefix"
  exit 0
fi

mkdir -p "$cache"
# One build at a time; whoever waited finds the folder ready.
exec 9>"$cache/.lock"
flock 9
if [[ -x $prefix/bin/wx-config ]]; then
  echo "$prefix"
  exit 0
fi

work=$(mktemp -d "$cache/build.XXXXXX")
trap 'rm -rf "$work"' EXIT
echo "windows-deps: building wxMSW $version into $prefix (a few minutes)" >&2

# A private source list: the system's apt sources and lists stay as they are.
mirror=$(apt-get indextargets --format '$(REPO_URI) $(RELEASE)' 'Identifier: Packages' |
         awk '$1 ~ /\/debian\/$/ && $2 !~ /-/ { print; exit }')
[[ -n $mirror ]] || { echo "windows-deps: no Debian mirror in the apt sources" >&2; exit 1; }
read -r uri suite <<<"$mirror"
apt_dir=$work/apt
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
cat >"$apt_dir/src.sources" <<SOURCES
Types: deb-src
URIs: $uri
Suites: $suite
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
# apt checks the files against the signed index; the download user (_apt)
# could not write into this private folder, so root downloads.
apt_options=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$apt_dir"
             -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
             -o APT::Sandbox::User=root)
apt-get "${apt_options[@]}" -qq update
(cd "$work" && apt-get "${apt_options[@]}" -qq source --download-only "$source_package=$version" >/dev/null)
# The .dsc's signature needs the maintainer's key, which is not at hand; the
# files were already checked against the archive's signed index above.
dpkg-source --no-check -x "$work/${source_package}_${version}.dsc" "$work/src" >"$work/extract.log" 2>&1 ||
  { cat "$work/extract.log" >&2; exit 1; }

mkdir "$work/build"
cd "$work/build"
nice -n 10 ../src/configure --prefix="$prefix.partial" "${configure_options[@]}" >configure.log 2>&1 ||
  { tail -n 30 configure.log >&2; exit 1; }
nice -n 10 make -j"$(nproc)" >make.log 2>&1 || { tail -n 30 make.log >&2; exit 1; }
rm -rf "$prefix.partial"
make install >install.log 2>&1 || { tail -n 30 install.log >&2; exit 1; }
# wx-config names the folder it was configured for; the finished one is moved.
sed -i "s|$prefix.partial|$prefix|g" "$prefix.partial/bin/wx-config" \
  "$prefix.partial"/lib/wx/config/*
mv "$prefix.partial" "$prefix"
echo "$prefix"
