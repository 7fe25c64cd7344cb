#!/usr/bin/env bash
# Every C++ file follows the repository's .clang-format.
set -euo pipefail
cd "$(dirname "$0")/../.."
command -v clang-format >/dev/null || { echo "clang-format missing"; exit 1; }
files=$(git ls-files '*.cpp' '*.h' 2>/dev/null || find . -name '*.cpp' -o -name '*.h' | grep -v '/build')
clang-format --dry-run -Werror $files
echo "format: passed"
