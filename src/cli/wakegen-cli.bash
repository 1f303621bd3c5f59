# bash completion for wakegen-cli
#
# The options and what their values are come from the --help of the program being completed,
# so the completion knows every option the program has, and no other.

# Prints "--option VALUE" (VALUE empty for a switch) for each option of `$1 --help`.
_wakegen_cli_options() {
  local line
  while IFS= read -r line; do
    if [[ $line =~ ^\ \ (--[A-Za-z0-9-]+)(\ ([^ ]+))?\  || $line =~ ^\ \ (--[A-Za-z0-9-]+)(\ ([^ ]+))?$ ]]; then
      printf '%s %s\n' "${BASH_REMATCH[1]}" "${BASH_REMATCH[3]}"
    fi
  done < <("$1" --help 2>/dev/null)
}

_wakegen_cli() {
  local program=$1 cur=${COMP_WORDS[COMP_CWORD]} option=
  # shellcheck disable=SC2088 # a literal tilde, as typed, is what needs expanding
  [[ $program == "~/"* ]] && program=$HOME/${program#"~/"}
  # bash splits "--output=wa" into "--output" "=" "wa".
  if [[ $cur == = ]]; then
    cur=
    option=${COMP_WORDS[COMP_CWORD - 1]}
  elif ((COMP_CWORD >= 2)) && [[ ${COMP_WORDS[COMP_CWORD - 1]} == = ]]; then
    option=${COMP_WORDS[COMP_CWORD - 2]}
  elif ((COMP_CWORD >= 1)); then
    option=${COMP_WORDS[COMP_CWORD - 1]}
  fi

  if [[ $_wakegen_cli_program != "$program" ]]; then
    _wakegen_cli_program=$program
    _wakegen_cli_list=$(_wakegen_cli_options "$program")
  fi

  local name value names=
  while read -r name value; do
    names+=" $name"
    [[ $name == "$option" && -n $value ]] || continue
    if [[ $value == PATH ]]; then
      compopt -o filenames 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -f -- "$cur")
    elif [[ $value == *"|"* ]]; then
      mapfile -t COMPREPLY < <(compgen -W "${value//|/ }" -- "$cur")
    else
      COMPREPLY=() # a number or a text: nothing to offer
    fi
    return 0
  done <<<"$_wakegen_cli_list"
  mapfile -t COMPREPLY < <(compgen -W "$names" -- "$cur")
}

complete -F _wakegen_cli wakegen-cli
