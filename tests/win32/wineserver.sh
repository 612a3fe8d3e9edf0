#!/bin/sh
# wineserver.sh prefix | start [PROGRAM ARGS...] | stop
# prefix: makes the 32-bit prefix once and lets it settle. A run stopped half
# way may have left its persistent server up, which `wineserver -w` would
# wait on for ever, and a prefix half made: the server is stopped first, and
# a prefix without the mark of a whole one is made anew.
# start: starts one persistent wineserver for the prefix, and the prefix's
# services with their output on /dev/null: a service started by a run under
# test would inherit that run's stdout and stderr and hold the pipes open,
# and without a persistent server every run would start them again and wait
# seconds for them to go. Then runs PROGRAM, if given. The server goes 15
# minutes after its last program, so that a run stopped half way and never
# followed by another leaves nothing running for long.
# stop: stops the server and every program of the prefix.
case ${1:-} in
prefix)
    wineserver -k </dev/null >/dev/null 2>&1
    wineserver -w
    mark=${WINEPREFIX:?}/.bin2ram-prefix-made
    if [ ! -f "$mark" ]; then
        rm -rf "$WINEPREFIX"
        mkdir -p "$WINEPREFIX"
    fi
    wineboot -i && wineserver -w && touch "$mark"
    ;;
start)
    shift
    wineserver -p900 </dev/null >/dev/null 2>&1
    wineboot </dev/null >/dev/null 2>&1 || { echo "FAIL: wineboot could not start the prefix's services"; exit 1; }
    [ $# -eq 0 ] || exec "$@"
    ;;
stop)
    wineserver -k </dev/null >/dev/null 2>&1
    exit 0
    ;;
*)
    echo "usage: wineserver.sh prefix | start [PROGRAM ARGS...] | stop" >&2
    exit 2
    ;;
esac
