# shellcheck shell=sh
# The numbers ./dev's commands take, from their words or their environment.
# Sourced, never run; needs no other part.

# whole_number TEXT LOW HIGH: whether TEXT is a whole number from LOW to
# HIGH, in digits alone, without a leading zero ("08", " 5", "+5", "5s" and
# "1e3" are not).
whole_number() {
    case "$1" in
    '' | *[!0-9]* | 0?*) return 1 ;;
    esac
    [ "${#1}" -le 9 ] && [ "$1" -ge "$2" ] && [ "$1" -le "$3" ]
}
