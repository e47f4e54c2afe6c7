# Sourced by the scripts that build. build_logged LOG COMMAND [ARGS...] runs a
# configure or build command with its output appended to LOG, so that what
# the caller prints next (test results, figures) is not buried under compiler
# lines; when the command fails, the end of LOG goes to stderr, where the
# first error is nearly always among the last lines.
build_logged() {
  local log=$1 rc=0
  shift
  mkdir -p "$(dirname "$log")"
  echo "+ $*" >>"$log"
  "$@" >>"$log" 2>&1 </dev/null || rc=$?
  if [ "$rc" -ne 0 ]; then
    {
      echo "---- last 200 lines of $log ----"
      tail -n 200 "$log"
      echo "---- end of $log ----"
      echo "${0##*/}: '$*' failed with exit status $rc (whole output in $log)"
    } >&2
  fi
  return "$rc"
}
