#!/bin/sh
# The game's folders, bottom to top. A file may include headers of its own
# folder and of the folders below it, never of a folder above:
#   game      shared enumerations, message names, the engine facade (no
#             game includes at all)
#   ui        menus, props and screen effects
#   progress  saves, scores, profiles and the service calls
#   pirates   pirates, towers, the defence map
#   level     the running level: session, player, waves, crates
#   devtools  the autoplay bot and the event log (development only)
# Usage: check-game-layers.sh [SOURCE_ROOT]   (default: the tree this script is in)
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=${1:-$here/../..}
cd "$root/src" || { echo "check-game-layers: no src folder under $root" >&2; exit 2; }

layers="game ui progress pirates level devtools"

rank() {
    i=0
    for l in $layers; do
        [ "$l" = "$1" ] && { echo $i; return; }
        i=$((i + 1))
    done
    echo -1
}

# Includes that still point upwards, written down one by one until they are
# gone ("file included-header", in known-upward-includes.txt beside this
# script). A new upward include fails the check; so does a line there that
# no longer happens, so the list only shrinks.
known=$(grep -v '^#' "$here/known-upward-includes.txt" 2>/dev/null || true)

status=0
found=""
for dir in $layers; do
    [ -d "$dir" ] || continue
    own=$(rank "$dir")
    for file in $(find "$dir" -name '*.h' -o -name '*.cpp' | sort); do
        for inc in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([a-z]*\)\/\([^"]*\)".*/\1\/\2/p' "$file"); do
            target=$(rank "${inc%%/*}")
            [ "$target" -le "$own" ] && continue
            found="$found$file $inc
"
            if ! printf '%s\n' "$known" | grep -qxF "$file $inc"; then
                echo "$file includes $inc: ${dir} sits below ${inc%%/*} in the game's layers" >&2
                status=1
            fi
        done
    done
done

printf '%s\n' "$known" | while IFS= read -r line; do
    [ -z "$line" ] && continue
    case "$line" in \#*) continue ;; esac
    if ! printf '%s' "$found" | grep -qxF "$line"; then
        echo "known-upward-includes.txt: '$line' no longer happens; delete the line" >&2
        exit 1
    fi
done || status=1

exit $status
