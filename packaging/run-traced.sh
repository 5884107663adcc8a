# Sourced by the packaging checks.
#
# Runs a command under strace (openat calls into $1) for $2 seconds, then ends it
# by its process id: TERM, and KILL three seconds later. Sets $alive to 1 when the
# command was still running at the end of the time.
run_traced() {
  local trace=$1 secs=$2
  shift 2
  strace -f -qq -e trace=openat -o "$trace" "$@" >/dev/null 2>&1 &
  local spid=$! tpid i
  sleep "$secs"
  tpid=$(ps --ppid "$spid" -o pid= | tr -d ' ' | head -1 || true)
  alive=0
  if [ -n "$tpid" ] && kill -0 "$tpid" 2>/dev/null; then
    alive=1
    kill -TERM "$tpid" 2>/dev/null || true
  fi
  for i in 1 2 3; do kill -0 "$spid" 2>/dev/null || break; sleep 1; done
  if kill -0 "$spid" 2>/dev/null && [ -n "$tpid" ]; then kill -KILL "$tpid" 2>/dev/null || true; fi
  wait "$spid" 2>/dev/null || true
}
