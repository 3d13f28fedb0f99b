#!/usr/bin/env bash
# Installs every Debian package the project builds, tests and runs with.
# Idempotent: when everything is present it touches nothing (no apt-get update).
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config
  # test and benchmark harnesses
  libgtest-dev libgmock-dev libbenchmark-dev
  # data formats
  rapidjson-dev libflatbuffers-dev flatbuffers-compiler libmsgpack-cxx-dev
  libminizip-dev zlib1g-dev libpng-dev libspng-dev libturbojpeg0-dev libjpeg62-turbo-dev libstb-dev libgif-dev
  # engine libraries
  libspdlog-dev libfmt-dev liblua5.2-dev libglm-dev libeigen3-dev libbox2d-dev libtbb-dev
  # FBX scenes are checked against Assimp; bitmap fonts come from DejaVu
  libassimp-dev fonts-dejavu-core
  # regenerating the bitmap font (scripts/make_bitmap_font.py)
  python3-pil
  # fuzz targets and sanitizer builds
  clang libclang-rt-14-dev
  # OpenGL, headless EGL on Mesa
  libepoxy-dev libegl-dev libgl-dev libegl-mesa0 libgl1-mesa-dri
  # video, sound
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
  libopenal-dev libsndfile1-dev
  # motion capture
  libopencv-dev
  # immediate-mode and widget modules
  libimgui-dev libmrpt-nanogui-dev libglfw3-dev
  # application
  qt6-base-dev libqt6opengl6-dev
  # headless widget tests
  xvfb xauth
  # third-party readers that check our output files in tests
  assimp-utils ffmpeg giflib-tools imagemagick python3-msgpack python3-flatbuffers zip
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
