#!/usr/bin/env bash
# The completion for bash, as bash runs it: sourced into a shell of its own,
# its function is called with COMP_WORDS and COMP_CWORD set as bash sets them
# for a line typed so far (the cursor at its end), and what it offers is
# compared with a table.
#   usage: completion_test.sh TOVEK COMPLETION_SCRIPT
set -uo pipefail
program=$1
script=$2
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# shellcheck source=/dev/null
source "$script" || { echo "FAIL: $script does not load"; exit 1; }
registered=$(complete -p tovek 2>&1)
[ "$registered" = "complete -F _tovek tovek" ] || fail "complete -p tovek: $registered"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir archive
touch WEEK.SCH Week.Sch day.sch NOTES.TXT 'two words.SCH' archive/OLD.SCH
export LC_ALL=C

# The words bash makes of `typed`, the cursor at its end: split at blanks
# (a blank at the end starts an empty word) and, when "=" breaks words as
# bash's default COMP_WORDBREAKS has it, "--backup=nu" as "--backup" "=" "nu".
# The first word is the program under test, however it is typed.
split_line() {
  local typed=$1 equals_breaks=$2 word
  local -a blanks
  read -ra blanks <<<"$typed"
  [[ $typed == *' ' ]] && blanks+=('')
  COMP_WORDS=()
  for word in "${blanks[@]}"; do
    if ((equals_breaks)) && [[ $word == ?*=* ]]; then
      COMP_WORDS+=("${word%%=*}" '=')
      [ -n "${word#*=}" ] && COMP_WORDS+=("${word#*=}")
    else
      COMP_WORDS+=("$word")
    fi
  done
  COMP_WORDS[0]=$program
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
}

# offers TYPED EXPECTED...: what the function puts in COMPREPLY, in order.
check() {
  local equals_breaks=$1 typed=$2
  shift 2
  split_line "$typed" "$equals_breaks"
  COMPREPLY=()
  _tovek
  local got expected
  got=$(printf '[%s] ' "${COMPREPLY[@]+"${COMPREPLY[@]}"}")
  expected=$(printf '[%s] ' "$@")
  [ $# -eq 0 ] && expected='[] '
  [ "${#COMPREPLY[@]}" -eq 0 ] && got='[] '
  [ "$got" = "$expected" ] || fail "'$typed'${equals_breaks:+ (= breaks: $equals_breaks)}: offered $got, not $expected"
}
offers() { check 1 "$@"; }

all_options=(-n --dry-run -b --backup --backup= -S --suffix= --overwrite-following -w --word --match-case --bytes
             -v --verbose --color --color= -q --quiet --porcelain -z --null --files0-from= --no-journal --recover -j --jobs= -h --help --version)
every_file=(NOTES.TXT WEEK.SCH Week.Sch archive day.sch 'two words.SCH')
schedules_first=(WEEK.SCH Week.Sch day.sch 'two words.SCH' NOTES.TXT archive)

# What is typed                      What is offered
offers 'tovek -'                     "${all_options[@]}"
offers 'tovek --'                    --dry-run --backup --backup= --suffix= --overwrite-following --word \
                                     --match-case --bytes --verbose --color --color= --quiet --porcelain --null \
                                     --files0-from= --no-journal --recover --jobs= --help --version
offers 'tovek --dr'                  --dry-run
offers 'tovek --ver'                 --verbose --version
offers 'tovek --ba'                  --backup --backup=
offers 'tovek -n --w'                --word
offers 'tovek --nothing'
offers 'tovek --backup='             none off numbered t existing nil simple never
offers 'tovek --backup=n'            none numbered nil never
offers 'tovek --backup=sim'          simple
offers 'tovek --color='              always never auto
offers 'tovek --color=a'             always auto
offers 'tovek --suffix='
offers 'tovek --files0-from='        "${every_file[@]}"
offers 'tovek --files0-from '        "${every_file[@]}"
offers 'tovek -S '
offers 'tovek --suffix '
offers 'tovek '
offers 'tovek miller '
offers 'tovek -b miller '
offers 'tovek miller Hansen '        "${schedules_first[@]}"
offers 'tovek miller Hansen W'       WEEK.SCH Week.Sch
offers 'tovek miller Hansen d'       day.sch
offers 'tovek miller Hansen N'       NOTES.TXT
offers 'tovek miller Hansen archive/' archive/OLD.SCH
offers 'tovek miller Hansen WEEK.SCH ' "${schedules_first[@]}"
offers 'tovek -S .orig miller Hansen ' "${schedules_first[@]}"
offers 'tovek -nS .orig miller '
offers 'tovek --suffix .orig miller '
offers 'tovek --suffix=.orig miller Hansen ' "${schedules_first[@]}"
offers 'tovek --backup=numbered miller Hansen W' WEEK.SCH Week.Sch
offers 'tovek --color=never -v miller '
offers 'tovek -- -n '
offers 'tovek -- -n Hansen '         "${schedules_first[@]}"
offers 'tovek -- -'
offers 'tovek miller Hansen -'       "${all_options[@]}"
# Where "=" does not break words, the option and its value are one word.
check 0 'tovek --backup=nu'          --backup=numbered
check 0 'tovek --color='             --color=always --color=never --color=auto
check 0 'tovek --suffix=.orig miller Hansen W' WEEK.SCH Week.Sch

# Every option offered is one the program takes: none is a piece of
# --help's text taken for an option.
split_line 'tovek -' 1
_tovek
for option in "${COMPREPLY[@]}"; do
  operands=(miller Hansen "$work/none.SCH")
  case $option in
    -h | --help | --version) continue ;;
    -S) given=(-S .orig) ;;
    --suffix=) given=(--suffix=.orig) ;;
    --backup=) given=(--backup=simple) ;;
    --color=) given=(--color=never) ;;
    --files0-from=) given=(--files0-from=/dev/null) operands=(miller Hansen) ;;
    -j) given=(-j 2) ;;
    --jobs=) given=(--jobs=2) ;;
    *=) fail "no case for $option, which takes a value" && continue ;;
    *) given=("$option") ;;
  esac
  said=$("$program" "${given[@]}" "${operands[@]}" 2>&1 </dev/null)
  case $said in
    *"Try 'tovek --help'"*) fail "the program does not take $option: $said" ;;
  esac
done
# And every word offered after --backup= and --color= is one it takes.
for word in none off numbered t existing nil simple never; do
  said=$("$program" "--backup=$word" -n miller Hansen "$work/none.SCH" 2>&1 </dev/null)
  case $said in *"Try 'tovek --help'"*) fail "the program does not take --backup=$word: $said" ;; esac
done
for word in always never auto; do
  said=$("$program" "--color=$word" -n miller Hansen "$work/none.SCH" 2>&1 </dev/null)
  case $said in *"Try 'tovek --help'"*) fail "the program does not take --color=$word: $said" ;; esac
done

if [ "$failures" -ne 0 ]; then
  echo "$failures of the completion's cases failed"
  exit 1
fi
echo "the completion offers what the table says"
