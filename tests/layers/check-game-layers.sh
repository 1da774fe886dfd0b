#!/bin/sh
# The game's folders, bottom to top. A file may include headers of its own
# folder and of the folders below it, never of a folder above:
#   game      shared enumerations, message names, the engine facade (no
#             game includes at all)
#   ui        menu framework, panels, animators, props and screen effects
#   progress  saves, scores, profiles, the service calls and the menus
#             built on them (level select, boards, avatar, main menus)
#   pirates   pirates, towers, the defence map
#   level     the running level: session, player, waves, crates
#   devtools  the autoplay bot and the event log (development only)
# Usage: check-game-layers.sh [SOURCE_ROOT]   (default: the tree this script is in)
#        check-game-layers.sh --self-test      (a clean tree passes, an upward include fails)
set -u
here=$(cd "$(dirname "$0")" && pwd)

if [ "${1:-}" = "--self-test" ]; then
    tree=$(mktemp -d "${TMPDIR:-/tmp}/game-layers-XXXXXX")
    trap 'rm -rf "$tree"' EXIT
    mkdir -p "$tree/src/game" "$tree/src/ui" "$tree/src/level"
    printf '#pragma once\n' > "$tree/src/game/Session.h"
    printf '#pragma once\n' > "$tree/src/level/GameManager.h"
    printf '#include "game/Session.h"\n#include "platform/core/World.h"\n' > "$tree/src/ui/Menu.cpp"
    printf '#include "ui/Menu.h"\n#include "game/Session.h"\n' > "$tree/src/level/GameManager.cpp"
    sh "$0" "$tree" || { echo "check-game-layers self-test: a clean tree was refused"; exit 1; }
    printf '#include "level/GameManager.h"\n' >> "$tree/src/ui/Menu.cpp"
    if out=$(sh "$0" "$tree" 2>&1) || ! printf '%s' "$out" | grep -q '^ui/Menu.cpp includes level/GameManager.h'; then
        echo "check-game-layers self-test: an upward include was not caught: $out"; exit 1
    fi
    # The same include written relative to the including file.
    printf '#include "game/Session.h"\n#include "../level/GameManager.h"\n' > "$tree/src/ui/Menu.cpp"
    if out=$(sh "$0" "$tree" 2>&1) || ! printf '%s' "$out" | grep -q '^ui/Menu.cpp includes level/GameManager.h'; then
        echo "check-game-layers self-test: a relative upward include was not caught: $out"; exit 1
    fi
    echo "check-game-layers self-test: an upward include is caught, written either way"
    exit 0
fi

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

status=0
for dir in $layers; do
    [ -d "$dir" ] || continue
    own=$(rank "$dir")
    for file in $(find "$dir" -name '*.h' -o -name '*.cpp' | sort); do
        for written in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file"); do
            # Resolved as the compiler does: next to the including file
            # first, then from src/. Headers found in neither place are
            # generated or system headers and carry no layer.
            inc=$(realpath -m --relative-to=. "$(dirname "$file")/$written")
            if [ ! -f "$inc" ]; then
                inc=$(realpath -m --relative-to=. "$written")
                [ -f "$inc" ] || continue
            fi
            case "$inc" in ../*) continue ;; esac
            target=$(rank "${inc%%/*}")
            [ "$target" -le "$own" ] && continue
            echo "$file includes $inc: ${dir} sits below ${inc%%/*} in the game's layers" >&2
            status=1
        done
    done
done

exit $status
