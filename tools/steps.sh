# Sourced by run.sh and test.sh: each long step (set-up, configuration, build)
# shows one line on the terminal while its output goes to a log file, whose name
# is printed first.
#   steps_log FILE              starts the log (emptied) and prints its name
#   step TITLE COMMAND [ARG...] runs the command with its output in the log:
#                               "TITLE ... done (N s)"; on a terminal the build's
#                               progress ([done/all]) shows on that line. A step
#                               that fails prints "FAILED", the end of the log
#                               (from the build's first error, when there is one)
#                               and the log's name, and returns the command's status.

steps_log() {
  mkdir -p "$(dirname "$1")"
  STEPS_LOG="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
  : >"$STEPS_LOG"
  echo "The output of each step goes to $STEPS_LOG"
}

# Shows the build tool's "[done/all]" counts on the step's line (terminals only).
_steps_progress() {
  local title=$1 line
  while IFS= read -r line; do
    if [[ $line =~ ^\[([0-9]+)/([0-9]+)\] ]]; then
      printf '\r%s ... %s/%s\033[K' "$title" "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}"
    fi
  done
}

step() {
  local - title=$1 start=$SECONDS status=0 first from
  shift
  printf '\n== %s: %s\n' "$title" "$*" >>"$STEPS_LOG"
  first=$(wc -l <"$STEPS_LOG")  # the step's output follows this line
  printf '%s ... ' "$title"
  if [ -t 1 ]; then
    set -o pipefail
    "$@" 2>&1 | tee -a "$STEPS_LOG" | _steps_progress "$title" || status=$?
    printf '\r%s ... \033[K' "$title"
  else
    "$@" >>"$STEPS_LOG" 2>&1 || status=$?
  fi
  if [ "$status" = 0 ]; then
    echo "done ($((SECONDS - start)) s)"
    return 0
  fi
  echo "FAILED (exit status $status)"
  # The build's first error in the step's output and what follows it, else the end of the log.
  from=$(tail -n "+$((first + 1))" "$STEPS_LOG" | grep -n -m1 '^FAILED: ' | cut -d: -f1)
  echo "---- ${from:+from the first error of }$STEPS_LOG:"
  if [ -n "$from" ]; then
    tail -n "+$((first + from))" "$STEPS_LOG" | head -n 80
  else
    tail -n 40 "$STEPS_LOG"
  fi
  echo "---- the whole output: $STEPS_LOG"
  return "$status"
}
