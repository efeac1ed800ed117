#!/usr/bin/env bash
# The terminal files run.sh picks for a TERM, and what it says when there
# are none.
#
#   terminal_family_test.sh <source dir> <folder of the generated terminal files>
set -uo pipefail
source "$1/tools/terminal-family.sh"
dir=$2
failed=0
expect() {
  local term=$1 want=$2 got
  got=$(terminal_family "$term" "$dir" 2>/dev/null)
  [ "$got" = "$want" ] || { echo "FAILED: TERM=$term gives \"$got\", not \"$want\""; failed=1; }
}
refused() {
  local term=$1 words=$2 said
  if said=$(terminal_family "$term" "$dir" 2>&1 >/dev/null); then
    echo "FAILED: TERM=$term was not refused"; failed=1
  elif ! grep -qF -- "$words" <<<"$said"; then
    echo "FAILED: TERM=$term: \"$said\" does not say \"$words\""; failed=1
  fi
}
expect xterm xterm
expect xterm-256color xterm-256color
expect xterm-kitty xterm
expect tmux-256color tmux-256color
expect tmux-direct tmux
expect screen.xterm-256color screen-256color
expect screen screen
expect rxvt-unicode-256color rxvt-unicode-256color
expect urxvt rxvt-unicode
expect linux linux
expect vt102 vt100
expect vt320 vt220
refused dumb "cannot move the cursor"
refused no-such-terminal "is unknown here"
refused "" "TERM is not set"
# Started without TERM, bash sets itself TERM=dumb: that is still no TERM.
said=$(env -u TERM bash -c 'source "$1/tools/terminal-family.sh"; terminal_of_environment "$2"' - "$1" "$dir" 2>&1 >/dev/null)
grep -qF "TERM is not set" <<<"$said" || { echo "FAILED: with no TERM: \"$said\""; failed=1; }
said=$(env TERM=xterm bash -c 'source "$1/tools/terminal-family.sh"; terminal_of_environment "$2"' - "$1" "$dir" 2>/dev/null)
[ "$said" = xterm ] || { echo "FAILED: TERM=xterm from the environment gives \"$said\""; failed=1; }
[ "$failed" = 0 ] && echo passed
exit "$failed"
