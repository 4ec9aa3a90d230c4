#!/usr/bin/env bash
# Runs a command (the arguments) on a virtual display of its own: an Xvfb
# server (1920 x 1200, 24 bits, large enough for the editor's 1400 x 1100) is
# started, the command runs with DISPLAY and XAUTHORITY set to it, and the
# server is stopped after; the command's exit status is this script's.
#
# Whether a display number is free is left to the server itself: it takes
# the number's lock atomically, ends when another server holds it, and says
# the number once it accepts connections (-displayfd); the next number is
# then tried. Servers started at the same moment by tests run side by side so
# never share one (a number picked beforehand by looking at which are free,
# as xvfb-run -a does, can be picked by two at once, and the second's clients
# are then refused by the first's server). The numbers start at 99, as
# xvfb-run's do: a program with no display named reaches for :0.
#
# A key is not repeated by the server until it has been held a minute: on a
# loaded machine a test's key can stand pressed for longer than the usual
# half second before its release is sent, and the server would type it again.
set -u

if [ $# -eq 0 ]; then
    echo "usage: $(basename "$0") COMMAND [ARGUMENT...]" >&2
    exit 2
fi

dir=$(mktemp -d "${TMPDIR:-/tmp}/qor-xvfb.XXXXXX") || exit 1
server=""
child=""
stop() {
    [ -n "$server" ] && kill -TERM "$server" 2> /dev/null && wait "$server" 2> /dev/null
    rm -rf "$dir"
}
trap stop EXIT
trap 'exit 143' TERM INT HUP

# Only clients given this cookie connect. The server reads every cookie of
# its file whatever display it names; the clients' entry, which must name the
# display, is added once the number is known.
auth="$dir/authority"
cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
touch "$auth" && xauth -q -f "$auth" add :0 . "$cookie" || exit 1

mkfifo "$dir/display" || exit 1
number=""
for tried in $(seq 99 999); do
    # A number whose lock stands is not tried (a stale lock is the server's to clear).
    [ -e "/tmp/.X$tried-lock" ] && continue
    Xvfb ":$tried" -displayfd 3 -auth "$auth" -nolisten tcp -screen 0 1920x1200x24 -ardelay 60000 \
        3> "$dir/display" > "$dir/server.log" 2>&1 < /dev/null &
    server=$!
    # Blocks until the server has written its number, or has ended without.
    written=""
    read -r written < "$dir/display"
    if [ "$written" = "$tried" ]; then
        number=$tried
        break
    fi
    wait "$server" 2> /dev/null
    server=""
done
if [ -z "$number" ]; then
    echo "$(basename "$0"): no Xvfb server started:" >&2
    cat "$dir/server.log" >&2
    exit 1
fi
xauth -q -f "$auth" add ":$number" . "$cookie" || exit 1

# The command runs beside this script, so that a termination request reaches
# it at once and the server is still stopped after it.
trap '[ -n "$child" ] && kill -TERM "$child" 2> /dev/null' TERM INT HUP
DISPLAY=":$number" XAUTHORITY="$auth" "$@" <&0 &
child=$!
while :; do
    wait "$child"
    status=$?
    # A signal handled above ends the wait early; the command may still run.
    kill -0 "$child" 2> /dev/null || break
done
exit "$status"
