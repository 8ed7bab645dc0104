#!/bin/sh
# expect_exit.sh CODE COMMAND...: runs the command and succeeds when it exits with CODE.
want="$1"
shift
"$@"
got=$?
if [ "$got" != "$want" ]; then
  echo "expected exit code $want, got $got" >&2
  exit 1
fi
exit 0
