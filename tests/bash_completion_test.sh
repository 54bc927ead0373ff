#!/usr/bin/env bash
# The bash completion of quorvile-render, sourced into a plain bash (no
# bash-completion, no rc files) and asked as bash asks it: COMP_WORDS as bash
# splits the line (at "=" too), COMP_CWORD the word under the cursor.
#   tests/bash_completion_test.sh COMPLETION_FILE
set -uo pipefail
file=${1:?usage: bash_completion_test.sh COMPLETION_FILE}
# shellcheck disable=SC1090
. "$file" || { echo "FAIL: $file cannot be sourced"; exit 1; }
failed=0
[[ $(complete -p quorvile-render 2>/dev/null) == "complete -F _quorvile_render quorvile-render" ]] ||
  { echo "FAIL: quorvile-render has no completion function"; failed=1; }

# File names come from the working folder: a few of each kind.
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1
mkdir pictures
: >nine.bmp
: >nine.png
: >'two words.svg'

# name | the words (the last one is under the cursor; "_" is an empty one) | the answers, sorted
cases=(
  "options|quorvile-render --|-- --background --drawing --format --help --size --version"
  "an option's beginning|quorvile-render --f|--format"
  "-h among the options|quorvile-render -|-- --background --drawing --format --help --size --version -h"
  "formats after --format|quorvile-render --format _|bmp png svg"
  "a format begun|quorvile-render --format p|png"
  "formats after --format=|quorvile-render --format =|bmp png svg"
  "a format begun after --format=|quorvile-render --format = s|svg"
  "no guess at a colour|quorvile-render --background _|"
  "no guess at a size|quorvile-render --size _|"
  "PATH: 1 to 9|quorvile-render _|1 2 3 4 5 6 7 8 9"
  "PATH after the options and their values|quorvile-render --drawing ffcc00 --format = png _|1 2 3 4 5 6 7 8 9"
  "FILE: the file names|quorvile-render 9 _|nine.bmp nine.png pictures two words.svg"
  "FILE begun|quorvile-render --size 10x10 9 ni|nine.bmp nine.png"
  "FILE after a lone -- (the options' end)|quorvile-render -- 9 _|nine.bmp nine.png pictures two words.svg"
  "after -- an option is a PATH|quorvile-render -- --|"
  "options between PATH and FILE|quorvile-render 9 --s|--size"
  "nothing after FILE|quorvile-render 9 nine.bmp _|"
  "nothing after --help|quorvile-render --help _|"
  "nothing after --version|quorvile-render --version _|"
)
for row in "${cases[@]}"; do
  IFS='|' read -r name line expected <<<"$row"
  read -ra COMP_WORDS <<<"$line"
  last=$((${#COMP_WORDS[@]} - 1))
  [ "${COMP_WORDS[last]}" = _ ] && COMP_WORDS[last]=""
  COMP_CWORD=$last
  COMP_LINE=$line
  COMP_POINT=${#line}
  COMPREPLY=()
  _quorvile_render
  got=$(printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | tr '\n' ' ')
  got=${got% }
  got=${got# }
  if [ "$got" != "$expected" ]; then
    echo "FAIL: $name: [$line] gives '$got', not '$expected'"
    failed=1
  fi
done
[ "$failed" = 0 ] && echo "bash completion: ${#cases[@]} cases pass"
exit "$failed"
