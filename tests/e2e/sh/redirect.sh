#!/bin/sh
# redirect.sh HOW FILE PROGRAM [ARG...]
# Runs PROGRAM with its standard output on FILE, as a user's shell would
# send it there, and exits with PROGRAM's status. HOW:
#   >  >>  1<>   standard output to FILE, appended to it, read-write on it
#   >&           standard output and error to FILE
#   |  |&        standard output (|&: and error) through a pipe into FILE
#   |tee-a       standard output through a pipe into tee -a FILE
#   >>ro         appended to FILE, which is then made read-only, so that
#                only the shell could open it for writing
#   >>wo         appended to FILE, which is write-only (0200) while PROGRAM
#                runs, so that PROGRAM cannot open it for reading
#   >>lock       appended to FILE, whose folder PROGRAM cannot search while
#                it runs, so that no name in it reaches a file
# The last two give the file or folder its mode back after the run.
# The pipes keep PROGRAM's status in the file `status` of the current folder.
how=$1 file=$2
shift 2
case $how in
'>') exec "$@" >"$file" ;;
'>>') exec "$@" >>"$file" ;;
'1<>') exec "$@" 1<>"$file" ;;
'>&') exec "$@" >"$file" 2>&1 ;;
'|')
    { "$@"; echo $? >status; } | cat >"$file"
    exit "$(cat status)"
    ;;
'|&')
    { "$@" 2>&1; echo $? >status; } | cat >"$file"
    exit "$(cat status)"
    ;;
'|tee-a')
    { "$@"; echo $? >status; } | tee -a "$file" >/dev/null
    exit "$(cat status)"
    ;;
'>>ro') exec >>"$file" && chmod a-w "$file" && exec "$@" ;;
'>>wo' | '>>lock')
    exec >>"$file" || exit 2
    if [ "$how" = '>>wo' ]; then
        locked=$file during=200 after=600
    else
        locked=$(dirname "$file") during=0 after=700
    fi
    chmod "$during" "$locked" || exit 2
    "$@"
    status=$?
    chmod "$after" "$locked"
    exit "$status"
    ;;
*)
    echo "redirect.sh: no way $how" >&2
    exit 2
    ;;
esac
