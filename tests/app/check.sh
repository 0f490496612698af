# Shared by the command-line test scripts: check WHAT COMMAND... runs the command and
# reports it; a failed check makes the script fail at the end (see finish).
failed=0

check() {
  local what="$1"
  shift
  if "$@"; then
    echo "ok: $what"
  else
    echo "FAILED: $what"
    failed=1
  fi
}

finish() {
  if [ "$failed" -eq 0 ]; then echo "all $1 checks passed"; fi
  exit "$failed"
}
