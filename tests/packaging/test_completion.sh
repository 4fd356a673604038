#!/usr/bin/env bash
# Usage: test_completion.sh CORVANE_CLI COMPLETION_FILE
# The bash completion offers exactly the commands and options that
# `corvane-cli --help` lists, so neither can change without the other.
set -euo pipefail
cli=$1
# shellcheck source=/dev/null
source "$2"

failures=0
# expect WHAT EXPECTED WORD... — completes the last WORD of the line.
expect() {
    local what=$1 expected=$2
    shift 2
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMPREPLY=()
    _corvane_cli || true  # compgen fails when nothing matches
    local got
    got=$(printf '%s\n' "${COMPREPLY[@]}" | grep -v '^$' | sort || true)
    expected=$(printf '%s\n' $expected | grep -v '^$' | sort || true)
    if [ "$got" != "$expected" ]; then
        echo "FAIL: $what: offered [$(echo $got)], expected [$(echo $expected)]" >&2
        failures=$((failures + 1))
    fi
}

help=$(LANGUAGE=en "$cli" --help)  # the English help, whatever the machine's language
options_section=$(sed -n '/^Options/,/^$/p' <<<"$help")
commands_section=$(sed -n '/^Commands:/,$p' <<<"$help")
global_options=$(grep -o '^  --[a-z-]*' <<<"$options_section")
commands=$(grep -E '^  [a-z]' <<<"$commands_section" | awk '{print $1}')
[ -n "$global_options" ] && [ -n "$commands" ] || { echo "FAIL: --help lists no options or commands" >&2; exit 1; }

expect "global options" "$global_options" corvane-cli --
expect "commands" "$commands" corvane-cli ""
for command in $commands; do
    # The options of a command are those on its line of the help.
    options=$(grep -E "^  $command( |\$)" <<<"$commands_section" | grep -o -- '--[a-z-]*' | sort -u || true)
    expect "options of $command" "$options" corvane-cli "$command" --
done
# A global option's value is not taken for the command.
expect "command after a value" "link login logout ls" corvane-cli --backend-url http://x l
expect "nothing for a value" "" corvane-cli put --hours ""

[ "$failures" -eq 0 ]
