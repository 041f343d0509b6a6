#!/bin/sh
# Writes the manual page of reelnook-cli from its own help, so that the two never differ:
#   make-manpage.sh CLI VERSION OUT
# The first line of "reelnook-cli --help" is the synopsis, the paragraph after it the description, the
# verbs listed under "Verbs:" each get their own "reelnook-cli VERB --help", and the paragraphs after
# the verbs are notes, the one beginning "Exit status:" its own section. A verb's help is its usage
# line, its summary, then its arguments and options under "Arguments:" and "Options:", one a line:
# "  TERM  help", the term parted from its help by two spaces or more.
set -eu
cli=$1
version=$2
out=$3
tmp=$out.tmp

help=$("$cli" --help)

# roff: backslashes and hyphens written out, no line beginning with a control character.
escape() {
    sed -e 's/\\/\\e/g' -e 's/-/\\-/g' -e "s/^\\([.']\\)/\\\\\\&\\1/"
}

{
    printf '.TH REELNOOK\\-CLI 1 "" "reelnook\\-cli %s" "User Commands"\n' "$version"
    printf '.SH NAME\nreelnook\\-cli \\- the command\\-line tool of Reelnook Keeper\n'
    printf '.SH SYNOPSIS\n'
    printf '%s\n' "$help" | sed -n '1s/^usage: //p' | escape
    printf '.SH DESCRIPTION\n'
    printf '%s\n' "$help" | awk 'NR > 2 && /^Verbs:$/ { exit } NR > 2 { print }' | escape
    printf '.SH VERBS\n.ad l\n'
    for verb in $(printf '%s\n' "$help" | awk '/^Verbs:$/ { on = 1; next } on && /^$/ { exit } on && /^  [^ ]/ { print $1 }'); do
        verb_help=$("$cli" "$verb" --help)
        printf '.TP\n'
        printf '%s\n' "$verb_help" | sed -n '1s/^usage: reelnook-cli //p' | escape | sed 's/^\([^ ]*\)/\\fB\1\\fR/'
        printf '%s\n' "$verb_help" | sed '1,2d' | escape | awk '
            /^(Arguments|Options):$/ { if (!list) print ".RS"; list = 1; next }
            /^$/ { next }
            list && /^  / {
                line = substr($0, 3)
                n = match(line, /  +/)
                term = n ? substr(line, 1, n - 1) : line
                help = n ? substr(line, n + RLENGTH) : ""
                # The name of an option in bold, its value as it is.
                if (term ~ /^\\-\\-/) {
                    space = index(term, " ")
                    term = space ? "\\fB" substr(term, 1, space - 1) "\\fR" substr(term, space) : "\\fB" term "\\fR"
                }
                print ".TP"; print term; print help
                next
            }
            { print }
            END { if (list) print ".RE" }'
    done
    # The notes after the verbs, one paragraph each.
    printf '%s\n' "$help" | awk '
        /^Verbs:$/ { verbs = 1; next }
        verbs && !notes && /^$/ { notes = 1; print ".SH NOTES"; next }
        notes && /^Exit status: / { print ".SH EXIT STATUS"; sub(/^Exit status: /, "") }
        notes && /^$/ { print ".PP"; next }
        notes { print }' | escape | sed -e 's/^\\&\.SH/.SH/' -e 's/^\\&\.PP/.PP/'
} > "$tmp"
mv "$tmp" "$out"
