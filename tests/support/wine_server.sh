#!/usr/bin/env bash
# start: one wine server that stays up for the whole test run (wineserver -p), so that the
# hundreds of programs the tests start do not boot wine each, and wine's services started
# under it with nothing of the caller's (a pipe they inherited would stay open as long as they
# run). A server left from an earlier run is ended first, and waited for. stop: ends the
# server and its services, and waits until they are gone.
# WINEPREFIX names the prefix (in the build folder).
# usage: wine_server.sh start|stop
case ${1:-} in
  start)
    wineserver -k 2>/dev/null
    wineserver -w
    wineserver -p </dev/null >/dev/null 2>&1 || exit 1
    wine wineboot </dev/null >/dev/null 2>&1
    ;;
  stop)
    wineserver -k 2>/dev/null
    wineserver -w
    exit 0
    ;;
  *)
    echo "usage: wine_server.sh start|stop" >&2
    exit 2
    ;;
esac
