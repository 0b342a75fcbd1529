# Tab completion of tovek's command line for bash.
#
# The options, the backup's CONTROL words and the colour's WHEN words are read
# from the program's own --help each time, so they are the ones of the very
# program being completed and cannot drift from it. After the search and
# replacement texts come file names: schedule files (*.SCH, in any letter
# case) first, then the rest.

# The options of --help, one a line: "-n", "--dry-run", and an option that
# takes a value with its "=" ("--suffix="); one whose value may be left out
# both ways ("--backup", "--backup=").
_tovek_options() {
  local line form
  while IFS= read -r line; do
    [[ $line =~ ^\ {2,6}- ]] || continue
    line=${line#"${line%%[! ]*}"}
    line=${line%%  *}
    for form in ${line//,/ }; do
      case $form in
        --*\[=*\]) printf '%s\n' "${form%%\[*}" "${form%%\[*}=" ;;
        --*=*) printf '%s\n' "${form%%=*}=" ;;
        -*) printf '%s\n' "$form" ;;
      esac
    done
  done < <(LC_ALL=C "$1" --help 2>/dev/null)
}

# The words --backup takes: the table of --help's lines "  none, off   ...".
_tovek_control_words() {
  local line
  while IFS= read -r line; do
    [[ $line =~ ^\ \ ([a-z]+),\ ([a-z]+)\ \  ]] && printf '%s\n' "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}"
  done < <(LC_ALL=C "$1" --help 2>/dev/null)
}

# The words --color takes, from --help's "WHEN is always, never or auto".
_tovek_when_words() {
  local help
  help=$(LC_ALL=C "$1" --help 2>/dev/null)
  help=${help//$'\n'/ }
  while [[ $help == *'  '* ]]; do help=${help//  / }; done
  [[ $help =~ WHEN\ is\ ([a-z]+(,\ [a-z]+)*)\ or\ ([a-z]+) ]] || return 0
  local -a words
  read -ra words <<<"${BASH_REMATCH[1]//,/} ${BASH_REMATCH[3]}"
  printf '%s\n' "${words[@]}"
}

# Puts the words of `$2` (one a line) that begin with `$1` in COMPREPLY.
_tovek_offer() {
  local cur=$1 word
  COMPREPLY=()
  while IFS= read -r word; do
    [[ -n $word && $word == "$cur"* ]] && COMPREPLY+=("$word")
  done <<<"$2"
}

# File names that begin with `$1`: schedule files first, then the rest
# (folders among them, to go on into), each part in the locale's order, since
# the list is shown as it is given.
_tovek_files() {
  local cur=$1 name
  local -a schedules=() others=()
  while IFS= read -r name; do
    [[ -z $name ]] && continue
    if [[ ! -d $name && ${name^^} == *.SCH ]]; then
      schedules+=("$name")
    else
      others+=("$name")
    fi
  done < <(compgen -f -- "$cur" | sort)
  COMPREPLY=("${schedules[@]}" "${others[@]}")
  compopt -o filenames -o nosort 2>/dev/null
  return 0
}

# Any file name that begins with `$1`: the list of --files0-from.
_tovek_any_file() {
  mapfile -t COMPREPLY < <(compgen -f -- "$1" | sort)
  compopt -o filenames 2>/dev/null
  return 0
}

# Whether option word `$1` takes the next word as its value.
_tovek_takes_next() {
  case $1 in
    --suffix | --files0-from) return 0 ;;
    --*) return 1 ;;
    -*S) return 0 ;;
  esac
  return 1
}

_tovek() {
  local cur=${COMP_WORDS[COMP_CWORD]} program=${COMP_WORDS[0]}
  local prev='' before=''
  ((COMP_CWORD >= 1)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
  ((COMP_CWORD >= 2)) && before=${COMP_WORDS[COMP_CWORD - 2]}
  COMPREPLY=()

  # An option's value. Where "=" breaks words (bash's default), "--backup=nu"
  # comes as "--backup" "=" "nu"; where it does not, as one word.
  local option='' value=''
  if [[ $cur == '=' && $prev == --* ]]; then
    option=$prev
  elif [[ $prev == '=' && $before == --* ]]; then
    option=$before value=$cur
  elif [[ $cur == --*=* ]]; then
    option=${cur%%=*} value=${cur#*=}
  fi
  if [[ -n $option ]]; then
    case $option in
      --backup) _tovek_offer "$value" "$(_tovek_control_words "$program")" ;;
      --color) _tovek_offer "$value" "$(_tovek_when_words "$program")" ;;
      --files0-from) _tovek_any_file "$value" ;;
    esac
    # One word: the option goes back in front of each value.
    if [[ $cur == --*=* ]]; then
      local i
      for i in "${!COMPREPLY[@]}"; do COMPREPLY[i]="$option=${COMPREPLY[i]}"; done
    fi
    return 0
  fi
  case $prev in
    -S | --suffix) return 0 ;;
    --files0-from)
      _tovek_any_file "$cur"
      return 0
      ;;
  esac

  # The words typed so far that are texts or files, not options or their
  # values; after "--" every word is one.
  local operands=0 i word options_end=0
  for ((i = 1; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    if ((options_end)); then
      ((operands++))
    elif [[ $word == -- ]]; then
      options_end=1
    elif [[ ${COMP_WORDS[i + 1]:-} == '=' && $word == --* ]]; then
      ((i += 2))
    elif [[ $word == -?* ]]; then
      _tovek_takes_next "$word" && ((i++))
    else
      ((operands++))
    fi
  done

  if ((!options_end)) && [[ $cur == -* ]]; then
    _tovek_offer "$cur" "$(_tovek_options "$program")"
    [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == *= ]] && compopt -o nospace 2>/dev/null
    return 0
  fi
  # The search and the replacement texts are the user's own words.
  ((operands < 2)) && return 0
  _tovek_files "$cur"
}

complete -F _tovek tovek
