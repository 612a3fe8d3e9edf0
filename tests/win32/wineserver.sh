#!/bin/sh
# wineserver.sh start [PROGRAM ARGS...] | stop
# start: starts one persistent wineserver for the prefix, and the prefix's
# services with their output on /dev/null: a service started by a run under
# test would inherit that run's stdout and stderr and hold the pipes open,
# and without a persistent server every run would start them again and wait
# seconds for them to go. Then runs PROGRAM, if given.
# stop: stops the server and every program of the prefix.
case ${1:-} in
start)
    shift
    wineserver -p </dev/null >/dev/null 2>&1
    wineboot </dev/null >/dev/null 2>&1 || { echo "FAIL: wineboot could not start the prefix's services"; exit 1; }
    [ $# -eq 0 ] || exec "$@"
    ;;
stop)
    wineserver -k </dev/null >/dev/null 2>&1
    exit 0
    ;;
*)
    echo "usage: wineserver.sh start [PROGRAM ARGS...] | stop" >&2
    exit 2
    ;;
esac
