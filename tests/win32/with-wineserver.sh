#!/bin/sh
# with-wineserver.sh PROGRAM [ARGS...]
# Runs PROGRAM while one persistent wineserver keeps the prefix's services up.
# The services are started here, with their output on /dev/null: a service
# started by a run under test would inherit that run's stdout and stderr and
# hold the pipes open, and without a persistent server every run would start
# them again and wait seconds for them to go. The server is stopped afterwards
# whatever PROGRAM returned.
wineserver -p </dev/null >/dev/null 2>&1
wineboot </dev/null >/dev/null 2>&1
"$@"
status=$?
wineserver -k </dev/null >/dev/null 2>&1
exit $status
