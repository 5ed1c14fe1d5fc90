#!/usr/bin/env bash
# The manual pages against the programs: each page documents exactly the options its
# program's --help lists, and man formats both pages without a warning from groff.
#   manuals.sh <orvella-render> <folder of the configured pages> <the Standalone app, orvella>
set -euo pipefail
render="$1"
pages="$2"
player="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The options of a program's --help against those its page names.
same_options() {
    local program="$1" page="$2" options_in_help options_in_page
    options_in_help="$("$program" --help | grep -oE -- '--[a-z][a-z0-9-]*' | sort -u)"
    options_in_page="$(grep -oE '\\-\\-[a-z](\\-|[a-z0-9])*' "$pages/$page.1" | sed 's/\\-/-/g' | sort -u)"
    [ -n "$options_in_help" ] || fail "$page --help lists no options"
    if [ "$options_in_help" != "$options_in_page" ]; then
        diff <(echo "$options_in_help") <(echo "$options_in_page") | sed 's/^</  only in --help:/; s/^>/  only in the page:/' >&2 || true
        fail "$page.1 and $page --help list different options"
    fi
    echo "$page.1 documents the $(echo "$options_in_help" | wc -l) options of --help"
}
same_options "$render" orvella-render
same_options "$player" orvella

for page in orvella orvella-render; do
    text="$(MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -E UTF-8 -l "$pages/$page.1" 2>"$work/warnings")"
    [ ! -s "$work/warnings" ] || { cat "$work/warnings" >&2; fail "groff warns about $page.1"; }
    grep -q "^NAME" <<<"$text" || fail "$page.1 has no NAME section"
    grep -q "^SYNOPSIS" <<<"$text" || fail "$page.1 has no SYNOPSIS section"
    echo "$page.1: $(wc -l <<<"$text") lines, no warnings"
done
