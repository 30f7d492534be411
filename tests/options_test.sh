#!/usr/bin/env bash
# The game's command line, without a display: --help on standard output with exit code 0; a bad
# command line, a tape that cannot be read and a file that cannot be written are told on
# standard error with exit code 2, before any window would open. Nothing waits on a FIFO: each
# run has 10 seconds, and one that takes them fails.
#
# usage: options_test.sh LAIRS
set -u
fail() {
    echo "FAIL: $*"
    exit 1
}
[ $# -eq 1 ] || fail "usage: options_test.sh LAIRS"
lairs=$(realpath "$1") || fail "no game at $1"
tmp=$(mktemp -d) || fail "no temporary folder"
trap 'rm -rf "$tmp"' EXIT
unset DISPLAY WAYLAND_DISPLAY
# The games the window keeps to resume: the test's own folder, empty.
export XDG_STATE_HOME="$tmp/state"
cd "$tmp" || fail "no temporary folder"

"$lairs" --help >out 2>err
code=$?
[ "$code" -eq 0 ] || fail "--help: exit code $code"
grep -q '^usage: lairs' out || fail "--help: no usage on standard output"
[ -s err ] && fail "--help wrote to standard error: $(cat err)"
echo "PASS: --help"

printf 'type 1\nwait\n' >good.tape
printf 'type 1\nfly\n' >bad.tape
: >empty.tape
printf '# Recorded by lairs on a day with the levels file Chars/levels.txt (not readable)\n' >comments.tape
truncate -s 10000001 large.tape || fail "truncate"
mkfifo fifo || fail "mkfifo"
ln -s good.tape link.tape
# Each case: what it is, the message expected on standard error, then the arguments.
while IFS='|' read -r what message args; do
    # shellcheck disable=SC2086
    timeout 10 "$lairs" $args >out 2>err
    code=$?
    [ "$code" -eq 124 ] && fail "$what: still running after 10 s"
    [ "$code" -eq 2 ] || fail "$what: exit code $code, not 2 ($(cat out err))"
    [ -s out ] && fail "$what: wrote to standard output: $(cat out)"
    grep -q -- "$message" err || fail "$what: no '$message' on standard error: $(cat err)"
    # A bad command line (a message that begins with ^lairs: here) says what was wrong, then
    # how it goes.
    case $message in ^lairs:*) grep -q '^usage: lairs' err || fail "$what: no usage after it" ;; esac
    echo "PASS: $what"
done <<'CASES'
an unknown option|^lairs: unknown option --fast$|--fast
a stray argument|^lairs: a stray argument, game.tape|game.tape
an option without its file|^lairs: --record needs a value$|--record
--speed without --watch|^lairs: --speed is for --watch$|--speed 2
a speed of 0|^lairs: --speed takes a number from 0.015625 to 1000000, not "0"$|--watch good.tape --speed 0
a speed that is no number|^lairs: --speed takes a number from 0.015625 to 1000000, not "fast"$|--watch good.tape --speed fast
a speed too slow to see|^lairs: --speed takes a number from 0.015625 to 1000000, not "1e-300"$|--watch good.tape --speed 1e-300
a speed too fast|not "2e6"$|--watch good.tape --speed 2e6
a speed that is not a number at all|not "nan"$|--watch good.tape --speed nan
--speed twice|^lairs: --speed is given twice$|--watch good.tape --speed 2 --speed 3
--record and --watch together|^lairs: --record and --watch go one at a time$|--record a.tape --watch good.tape
--dump twice|^lairs: --dump is given twice$|--dump a.json --dump b.json
--levels without its file|^lairs: --levels needs a value$|--levels
--levels twice|^lairs: --levels is given twice$|--levels a.txt --levels b.txt
--whole-pixels twice|^lairs: --whole-pixels is given twice$|--whole-pixels --whole-pixels
--arrows twice|^lairs: --arrows is given twice$|--arrows --arrows
--resume twice|^lairs: --resume is given twice$|--resume --resume
--resume and --watch together|^lairs: --resume and --watch go one at a time$|--resume --watch good.tape
--resume over levels of its own|^lairs: --resume goes on over the levels the game was played with: it takes no --levels$|--resume --levels good.tape
no game to resume|there is no game to resume in .*/state/lairs$|--resume
a tape that is not there|cannot read tape missing.tape|--watch missing.tape
a folder for a tape|cannot read tape .|--watch .
a malformed tape|bad.tape: tape line 2: unknown step|--watch bad.tape
an empty tape|: empty.tape holds no steps: there is nothing to watch$|--watch empty.tape
a tape of comments alone|: comments.tape holds no steps|--watch comments.tape
a tape too large|: cannot read tape large.tape: is too large (10000001 bytes; a tape holds at most 10000000)$|--watch large.tape
a tape that cannot be written|cannot write no/such/folder.tape|--record no/such/folder.tape
a dump that cannot be written|cannot write no/such/folder.json|--dump no/such/folder.json
a FIFO to watch|cannot read tape fifo: is not a regular file|--watch fifo
a FIFO to record into|cannot write fifo: is not a regular file|--record fifo
a FIFO for the dump|cannot write fifo: is not a regular file|--dump fifo
a device to record into|cannot write /dev/full: is not a regular file|--record /dev/full
a folder to record into|cannot write .: is a folder|--record .
the dump over the recorded tape|--record and --dump name the same file, ./good.tape|--record good.tape --dump ./good.tape
the dump over the watched tape|--watch and --dump name the same file, link.tape|--watch good.tape --dump link.tape
a recording over the game's levels|--record Chars/levels.txt would write over the game's own Chars/levels.txt$|--record Chars/levels.txt
a dump over the game's tiles|--dump ./Chars/picture.txt would write over the game's own Chars/picture.txt$|--dump ./Chars/picture.txt
a dump over a stroked font|--dump rowmant.jhf would write over the game's own rowmant.jhf$|--dump rowmant.jhf
a dump over the levels played instead|--dump good.tape would write over the game's own Chars/levels.txt$|--levels good.tape --dump good.tape
CASES
[ "$(cat good.tape)" = "$(printf 'type 1\nwait')" ] || fail "the tape was changed: $(cat good.tape)"
[ -e Chars ] && fail "a refused run made $(ls -R Chars)"
[ -p fifo ] || fail "the FIFO was replaced"
echo "PASS: the tape and the FIFO are as they were"

# One writer a file: a tape or a dump that another program holds the lock of (flock runs the
# game while it holds it) is refused before anything is emptied, and the other keeps its file.
printf 'type 1\n' >held.tape
for option in --record --dump; do
    timeout 10 flock held.tape "$lairs" "$option" held.tape >out 2>err
    code=$?
    [ "$code" -eq 2 ] || fail "$option over a file being written: exit code $code, not 2 ($(cat out err))"
    grep -q '^lairs: cannot write held.tape: is being written by another program$' err ||
        fail "$option over a file being written: $(cat err)"
    [ "$(cat held.tape)" = "type 1" ] || fail "$option over a file being written changed it: $(cat held.tape)"
done
echo "PASS: a tape or a dump being written by another program is refused, its bytes kept"

# The levels file's CRC goes into a recording's first line: a FIFO there is no file to read,
# and the game goes on (to a screen it cannot open, or to its report of the missing title).
mkdir Chars && mkfifo Chars/levels.txt || fail "mkfifo"
timeout 10 "$lairs" --record rec.tape >out 2>err
code=$?
[ "$code" -eq 124 ] && fail "a FIFO for the levels: still running after 10 s"
grep -q ' with the levels file levels.txt (not readable)$' rec.tape || fail "a FIFO for the levels: $(head -n1 rec.tape)"
echo "PASS: a FIFO for the levels file is not read for the tape's first line"
echo "PASS: options test"
