# bash completion of glot: commands, options and code-page names.
#
# Everything is read from the tool itself, so the completion never lags
# behind it: the commands from "glot --help", each command's options from
# "glot COMMAND --help" (printf takes those of format but --raw), and the
# code pages of --encoding, -f, -t and their long forms from
# "glot convert --list" (every name and alias, matched without regard to
# case, as the converters are found). Installed as
# share/bash-completion/completions/glot.

# The commands of the tool.
_glot_commands() {
  "$1" --help 2>/dev/null | sed -n 's/^  glot \([a-z][a-z]*\).*/\1/p' | sort -u
}

# The options of one command: each "-x", "--name" or "--name=" its help
# shows after a space, a comma or a bracket.
_glot_options() {
  local tool=$1 command=$2 skip= option
  if [ "$command" = printf ]; then
    command=format
    skip=--raw
  fi
  "$tool" "$command" --help 2>/dev/null |
    grep -o -- '[[ ,]-[-a-zA-Z][-a-z]*=\{0,1\}' | sed 's/^.//' | sort -u |
    while IFS= read -r option; do
      [ "$option" = "$skip" ] || printf '%s\n' "$option"
    done
  echo --help
}

# Every converter name and alias, one a line, read once per shell into
# _glot_code_page_list.
_glot_read_code_pages() {
  if [ -z "${_glot_code_page_list-}" ]; then
    _glot_code_page_list=$("$1" convert --list 2>/dev/null | tr ' ' '\n')
  fi
}

# COMPREPLY: the words on standard input that begin with $1, in any case.
_glot_matching() {
  local prefix=${1,,} word
  COMPREPLY=()
  while IFS= read -r word; do
    [ -n "$word" ] && [[ ${word,,} == "$prefix"* ]] && COMPREPLY+=("$word")
  done
}

_glot() {
  local tool=$1 cur=${COMP_WORDS[COMP_CWORD]} prev= option= i command=
  [ "$COMP_CWORD" -gt 0 ] && prev=${COMP_WORDS[COMP_CWORD - 1]}
  # "--encoding=ISO" arrives as three words: "--encoding" "=" "ISO".
  if [ "$cur" = "=" ]; then
    option=$prev
    cur=
  elif [ "$prev" = "=" ] && [ "$COMP_CWORD" -gt 1 ]; then
    option=${COMP_WORDS[COMP_CWORD - 2]}
  else
    option=$prev
  fi
  for ((i = 1; i < COMP_CWORD; i++)); do
    case ${COMP_WORDS[i]} in
      -*) ;;
      *) command=${COMP_WORDS[i]}; break ;;
    esac
  done

  if [ -z "$command" ]; then
    case $cur in
      -*) _glot_matching "$cur" < <(printf '%s\n' --help --version -V) ;;
      *) _glot_matching "$cur" < <(_glot_commands "$tool") ;;
    esac
    return 0
  fi
  if [ "$command" = help ]; then
    _glot_matching "$cur" < <(_glot_commands "$tool")
    return 0
  fi
  case $option in
    --encoding|-f|-t|--from|--to|--from-code|--to-code)
      _glot_read_code_pages "$tool"
      _glot_matching "$cur" <<< "$_glot_code_page_list"
      return 0 ;;
    --encode)
      _glot_matching "$cur" < <(printf '%s\n' xml xml-attr json)
      return 0 ;;
  esac
  case $cur in
    -*)
      _glot_matching "$cur" < <(_glot_options "$tool" "$command")
      # An option written with "=" takes its value right after it.
      if [ "${#COMPREPLY[@]}" -eq 1 ] && [[ ${COMPREPLY[0]} == *= ]]; then
        compopt -o nospace 2>/dev/null
      fi
      ;;
    *)
      compopt -o filenames 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      ;;
  esac
  return 0
}

complete -F _glot glot
