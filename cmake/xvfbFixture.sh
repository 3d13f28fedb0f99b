#!/bin/sh
# One Xvfb per ctest run, for the test programs declared with vx_test(... GL).
#
#   xvfbFixture.sh start <dir>         fixture setup: start Xvfb, record its display
#   xvfbFixture.sh stop <dir>          fixture cleanup: stop it
#   xvfbFixture.sh run <dir> <prog...> launcher of each case: run it on that display
#
# ctest starts all three directly, so their parent process is the ctest run:
# <dir>/<ctest pid>.display names the run's server, and concurrent runs (in one
# build folder or several) never share or stop each other's. Xvfb chooses a free
# display itself (-displayfd). A watcher stops the server when its ctest run
# ends without the cleanup (interrupted, or a crash).
set -u
cmd=$1
dir=$2
shift 2
run=$PPID
state=$dir/$run.display

alive() { [ -n "$1" ] && kill -0 "$1" 2>/dev/null; }

case $cmd in
start)
    mkdir -p "$dir"
    # servers of runs that are gone
    for f in "$dir"/*.display; do
        [ -e "$f" ] || continue
        alive "$(basename "$f" .display)" || rm -f "$f"
    done
    tmp=$(mktemp "$dir/.displayfd.XXXXXX")
    # its own session, so that the end of this script does not take it down
    setsid Xvfb -displayfd 3 -screen 0 1440x900x24 -nolisten tcp -noreset 3>"$tmp" </dev/null >"$dir/$run.log" 2>&1 &
    xvfb=$!
    i=0
    while [ ! -s "$tmp" ]; do
        if ! alive "$xvfb" || [ $i -ge 300 ]; then
            echo "Xvfb did not start:" >&2
            cat "$dir/$run.log" >&2
            kill "$xvfb" 2>/dev/null
            rm -f "$tmp"
            exit 1
        fi
        sleep 0.1
        i=$((i + 1))
    done
    display=:$(head -n 1 "$tmp")
    rm -f "$tmp"
    echo "$display $xvfb" >"$state"
    # stop the server once the ctest run is gone, whatever happens to it
    setsid sh -c "while kill -0 $run 2>/dev/null && kill -0 $xvfb 2>/dev/null; do sleep 2; done; kill $xvfb 2>/dev/null" \
        </dev/null >/dev/null 2>&1 &
    echo "Xvfb $display (pid $xvfb) for ctest run $run"
    ;;
stop)
    if [ -f "$state" ]; then
        read -r display xvfb <"$state"
        kill "$xvfb" 2>/dev/null
        rm -f "$state" "$dir/$run.log"
        echo "stopped Xvfb $display"
    fi
    ;;
run)
    if [ -f "$state" ]; then
        read -r display xvfb <"$state"
        if alive "$xvfb"; then
            # VX_GL_TEST_DISPLAY: GL test programs that would start a server
            # of their own when run by hand use this one
            export DISPLAY="$display" QT_QPA_PLATFORM=xcb VX_GL_TEST_DISPLAY="$display"
            exec "$@"
        fi
    fi
    for a in "$@"; do
        # test discovery, before any fixture ran: listing needs no display
        if [ "$a" = "--gtest_list_tests" ]; then
            exec "$@"
        fi
    done
    echo "no X server for this test: run it through ctest, whose fixture vx_xvfb starts one" >&2
    exit 1
    ;;
*)
    echo "usage: $0 start|stop|run <dir> [program...]" >&2
    exit 2
    ;;
esac
