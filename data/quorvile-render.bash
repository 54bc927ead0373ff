# bash completion for quorvile-render: its options, the format names after
# --format, the paths 1 to 9 for PATH and file names for FILE. Installed as
# bash-completion/completions/quorvile-render, where bash-completion loads it
# on the first completion of the command; plain bash can source it too, as
# it needs none of bash-completion's helpers.

_quorvile_render() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=""
  local options="--background --drawing --format --size --help -h --version --"
  local valued="--background --drawing --format --size"
  local i=1 word positional=0 ended=0
  COMPREPLY=()
  # bash splits "--format=png" at "=" (COMP_WORDBREAKS): the option is then
  # the word before a lone "=".
  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
  if [[ $cur == = && " $valued " == *" $prev "* ]]; then
    cur=""
  elif [[ $prev == = ]] && ((COMP_CWORD > 1)); then
    prev=${COMP_WORDS[COMP_CWORD - 2]}
  fi

  # What comes before the word: PATH and FILE given so far, and whether "--"
  # has ended the options. An option's value is no PATH or FILE.
  while ((i < COMP_CWORD)); do
    word=${COMP_WORDS[i]}
    if ((!ended)) && [[ $word == -- ]]; then
      ended=1
    elif ((!ended)) && [[ $word == -?* && $word != -[0-9]* ]]; then
      [[ $word == --help || $word == -h || $word == --version ]] && return 0  # nothing follows
      if [[ " $valued " == *" $word "* ]]; then
        [[ ${COMP_WORDS[i + 1]} == = ]] && i=$((i + 1))
        i=$((i + 1))
      fi
    else
      positional=$((positional + 1))
    fi
    i=$((i + 1))
  done

  if ((!ended)) && [[ " $valued " == *" $prev "* ]]; then
    # The value of an option: format names; colours and sizes are typed.
    [[ $prev == --format ]] && mapfile -t COMPREPLY < <(compgen -W "bmp png svg" -- "$cur")
    return 0
  fi
  if ((!ended)) && [[ $cur == -* && $cur != -[0-9]* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
    return 0
  fi
  case $positional in
    0) mapfile -t COMPREPLY < <(compgen -W "1 2 3 4 5 6 7 8 9" -- "$cur") ;;
    1)
      compopt -o filenames 2>/dev/null  # only inside a completion
      mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      ;;
  esac
  return 0
}
complete -F _quorvile_render quorvile-render
