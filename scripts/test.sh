#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite (headless).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
ctest --test-dir build --output-on-failure -j"$(nproc)"
# The whole suite once more under AddressSanitizer (with leak checking) and UndefinedBehaviorSanitizer.
./scripts/test-sanitized.sh build-sanitize
