#!/usr/bin/env bash
# Static mingw-w64 builds of the libraries the Windows module links that
# Debian does not ship for mingw (libpng, libjpeg, expat; and Google Benchmark
# for the benchmarks), from Debian's own
# source packages, installed into build-windows-deps/prefix. zlib comes from
# libz-mingw-w64-dev. Skipped when the prefix is already complete.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
deps="$root/${QUILLFERN_WINDOWS_DEPS_DIR:-build-windows-deps}"
prefix="$deps/prefix"
toolchain="$root/cmake/MingwToolchain.cmake"
stamp="$prefix/.complete"
[ -f "$stamp" ] && exit 0

rm -rf "$deps"
mkdir -p "$deps/src" "$prefix/include" "$prefix/lib"

# A private source list, so that the machine's apt configuration is left alone.
apt_dir="$deps/apt"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/parts"
sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources > "$apt_dir/parts/src.sources"
apt_opts=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$apt_dir/parts"
          -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache")
apt-get "${apt_opts[@]}" -qq update
cd "$deps/src"
# Mirrors drop superseded versions before their lists do: take the newest
# version of each source package that can still be fetched.
for package in libpng1.6 libjpeg-turbo expat benchmark; do
  fetched=0
  for version in $(apt-cache "${apt_opts[@]}" showsrc "$package" | sed -n 's/^Version: //p' | sort -rV | uniq); do
    if apt-get "${apt_opts[@]}" -qq source --download-only "$package=$version" > /dev/null 2>&1; then
      fetched=1
      break
    fi
  done
  [ $fetched = 1 ] || { echo "windows-deps: no fetchable source of $package" >&2; exit 1; }
  dpkg-source -x "$(ls ${package}_*.dsc | head -n 1)" "$package" > /dev/null 2>&1
done

# On a shared machine QUILLFERN_BUILD_LOCK names a lock file held while
# configuring (its compiler checks compile too) and compiling.
locked() { if [ -n "${QUILLFERN_BUILD_LOCK:-}" ]; then flock "$QUILLFERN_BUILD_LOCK" "$@"; else "$@"; fi; }
configure() { locked cmake "$@"; }
build() { locked cmake --build "$@"; }

cross=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix")
mingw_root=/usr/x86_64-w64-mingw32

configure -S libpng1.6 -B b-png "${cross[@]}" -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
  -DZLIB_LIBRARY="$mingw_root/lib/libz.a" -DZLIB_INCLUDE_DIR="$mingw_root/include" > /dev/null
build b-png --target install -j2 > /dev/null

configure -S libjpeg-turbo -B b-jpeg "${cross[@]}" -DENABLE_SHARED=OFF -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF > /dev/null
build b-jpeg --target jpeg-static -j2 > /dev/null
cp b-jpeg/libjpeg.a "$prefix/lib/"
cp b-jpeg/jconfig.h libjpeg-turbo/jpeglib.h libjpeg-turbo/jmorecfg.h libjpeg-turbo/jerror.h libjpeg-turbo/jpegint.h \
  "$prefix/include/"
# The framework's JPEG reader needs libjpeg's own `boolean` even where the
# Windows headers (rpcndr.h) already define one of the same type.
python3 - "$prefix/include/jconfig.h" <<'PY'
import re, sys
path = sys.argv[1]
text = open(path).read()
guarded = re.compile(r"#ifndef __RPCNDR_H__[^\n]*\ntypedef unsigned char boolean;\n#endif")
assert guarded.search(text), "jconfig.h: rpcndr guard not found"
open(path, "w").write(guarded.sub("typedef unsigned char boolean;", text))
PY

configure -S expat/expat -B b-expat "${cross[@]}" -DEXPAT_SHARED_LIBS=OFF -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF \
  -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF -DEXPAT_BUILD_PKGCONFIG=OFF > /dev/null
# Debian's security fixes test `XML_DTD == 1` (its own build defines it so);
# expat's CMake defines it empty.
sed -i 's/^#define XML_DTD$/#define XML_DTD 1/' b-expat/expat_config.h
build b-expat --target install -j2 > /dev/null

# Outside git the version is unknown: take the one in its project().
configure -S benchmark -B b-benchmark "${cross[@]}" -DGIT_VERSION=0.0.0 -DBUILD_SHARED_LIBS=OFF -DBENCHMARK_ENABLE_TESTING=OFF \
  -DBENCHMARK_ENABLE_GTEST_TESTS=OFF -DBENCHMARK_ENABLE_WERROR=OFF -DBENCHMARK_INSTALL_DOCS=OFF > /dev/null
build b-benchmark --target install -j2 > /dev/null

touch "$stamp"
