# terminal-family.sh - sourced by run.sh: which of the generated key and
# video files serve a TERM. A TERM with files of its own takes them; one of
# a known family takes the family's; any other is refused with a word on
# what to do (unknown here, cannot move the cursor, or no files).
#
#   terminal_family <TERM> <folder of the .vid and .key files>
# prints the file name to use (without extension), or says on stderr why
# there is none and answers 1.
#   terminal_of_environment <folder>
# does the same for the TERM of the environment. Bash gives itself
# TERM=dumb when none was passed in, but does not export it: only an
# exported TERM is the user's.
terminal_family() {
  local t=$1 dir=$2 colours="" family=""
  local known
  known=$(cd "$dir" && ls -- *.vid 2>/dev/null | sed 's/\.vid$//' | tr '\n' ' ')
  if [ -z "$t" ]; then
    echo "korv: TERM is not set; set it to your terminal's type (one of: $known)" >&2
    return 1
  fi
  if [ -f "$dir/$t.vid" ] && [ -f "$dir/$t.key" ]; then
    echo "$t"
    return 0
  fi
  case $t in *256color*) colours=-256color ;; esac
  case $t in
    xterm*|*-xterm*) family=xterm$colours ;;
    screen*) family=screen$colours ;;
    tmux*) family=tmux$colours ;;
    rxvt-unicode*|urxvt*) family=rxvt-unicode$colours ;;
    rxvt*) family=rxvt ;;
    linux*) family=linux ;;
    vt100*|vt102*) family=vt100 ;;
    vt2*|vt3*|vt4*|vt5*) family=vt220 ;;
    ansi*) family=ansi ;;
  esac
  if [ -n "$family" ] && [ -f "$dir/$family.vid" ] && [ -f "$dir/$family.key" ]; then
    echo "$family"
    return 0
  fi
  if ! infocmp "$t" >/dev/null 2>&1; then
    echo "korv: the terminal type \"$t\" is unknown here (no terminfo description); set TERM to one of: $known" >&2
  elif ! tput -T "$t" cup 0 0 >/dev/null 2>&1; then
    echo "korv: the terminal \"$t\" cannot move the cursor, which the forms need; run korv in a terminal such as xterm, tmux or screen" >&2
  else
    echo "korv: no key and video files for the terminal type \"$t\"; set TERM to the nearest of: $known" >&2
  fi
  return 1
}

terminal_of_environment() {
  terminal_family "$(printenv TERM || true)" "$1"
}
