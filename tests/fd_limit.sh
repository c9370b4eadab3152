#!/bin/sh
# Runs test programs with only LIMIT file descriptors: their set-up and the
# library fail then, and each program must report that as failed tests
# (exit status 0 or 1), never crash.
# Usage: fd_limit.sh LIMIT PROGRAM...
set -u
limit=$1
shift
status=0
for prog in "$@"; do
  (ulimit -n "$limit" && exec "$prog") > /dev/null 2>&1
  rc=$?
  if [ "$rc" -gt 1 ]; then
    echo "fd_limit: ${prog##*/} ended with status $rc under ulimit -n $limit" >&2
    status=1
  else
    echo "fd_limit: ${prog##*/} under ulimit -n $limit: status $rc"
  fi
done
exit $status
