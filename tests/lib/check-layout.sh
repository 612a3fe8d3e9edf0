#!/bin/sh
# check-layout.sh SOURCE_DIR
# layout.py's command line, as the shell checks call it, against the golden
# file: the golden file is laid out as layout.py says; the module it prints
# for examples/demo.bin under the golden's name demo.vhd is the golden file
# byte for byte, with either line end; under another name (a space, a quote)
# only the header's name differs, and a line end in it is shown as '?'; its
# header line is the golden's first; the line numbers it gives, counted from
# 1, are the golden's lines of the words and statements they name.
set -eu
src=$1
layout() { python3 "$src/tests/lib/layout.py" "$@"; }
fail() { echo "FAIL: $*"; exit 1; }
golden=$src/tests/golden/demo.vhd
tmp=$(mktemp)
trap 'rm -f "$tmp"' EXIT
demo=$src/examples/demo.bin

layout check || fail "the golden file is not laid out as layout.py says"
layout module "$demo" demo.vhd | cmp - "$golden" || fail "layout.py's module for the demo is not the golden file"
# CR LF: the golden file once each CR is dropped, and every line but the
# last ends in CR LF.
layout module "$demo" demo.vhd --eol crlf >"$tmp"
tr -d '\r' <"$tmp" | cmp - "$golden" || fail "layout.py's CR LF module for the demo is not the golden file"
cr=$(printf '\r')
lf=$(wc -l <"$golden")
[ "$(grep -c "$cr\$" "$tmp") $(tr -cd '\r' <"$tmp" | wc -c)" = "$lf $lf" ] || fail "layout.py's CR LF module has a line end that is not CR LF"
name="sp ace/it's.vhd"
[ "$(layout module "$demo" "$name" | tail -n +2)" = "$(tail -n +2 "$golden")" ] \
    || fail "layout.py's module under another name differs from the golden past the header"
rest=$(head -n 1 "$golden" | sed 's/^-- demo\.vhd / /')
[ "$(layout module "$demo" "$name" | head -n 1)" = "-- $name$rest" ] \
    || fail "layout.py's header does not name $name"
[ "$(layout header demo.vhd)" = "$(head -n 1 "$golden")" ] || fail "layout.py's header is not the golden's first line"
# A line end in the name would end the comment: bin2ram shows each as '?'.
[ "$(layout header "$(printf 'a\nb\rc')d")" = "-- a?b?cd$rest" ] || fail "layout.py's header keeps a line end of the name"

# line WHAT...: the golden's line that layout.py names.
line() { sed -n "$(layout line "$@")p" "$golden"; }
first=$(sed -n 2p "$demo") last=$(tail -n 1 "$demo")
words=$(($(wc -l <"$demo") - 1))
[ "$(line load 1)" = "   \"$first\"," ] || fail "line load 1 is not the demo's first word: $(line load 1)"
[ "$(line load "$words")" = "   \"$last\"," ] || fail "line load $words is not the demo's last word: $(line load "$words")"
[ "$(line word 1000)" = '   "0000000000000000");' ] || fail "line word 1000 is not the closing word: $(line word 1000)"
[ "$(line read | sed 's/^ *//')" = 'data_out <= reg(conv_integer(addr));' ] || fail "line read is $(line read)"
[ "$(line write | sed 's/^ *//')" = 'reg(conv_integer(addr)) <=  data_in;' ] || fail "line write is $(line write)"
# A file longer than the load region moves the tail down by its extra words.
[ "$(layout line read --words 746)" = $(($(layout line read) + 2)) ] || fail "line read --words 746 does not move down by 2"
echo "ok: layout.py's module, header and line numbers agree with the golden file"
