#!/usr/bin/env bash
# Installs what building, testing and running need, from Debian's packages.
set -euo pipefail

if [ "$(id -u)" -ne 0 ]; then
    echo "run as root (it installs packages with apt-get)" >&2
    exit 1
fi

export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y --no-install-recommends \
    build-essential cmake ninja-build pkg-config git \
    clang-14 clang-format-14 libclang-rt-14-dev lld \
    juce-modules-source juce-tools \
    googletest libgtest-dev libbenchmark-dev \
    libasound2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxrandr-dev \
    libxinerama-dev libxcursor-dev libxcomposite-dev libxext-dev libgl-dev \
    libgtk-3-dev libcurl4-openssl-dev \
    xvfb xauth xdotool imagemagick python3 lilv-utils fonts-dejavu-core fonts-liberation2
