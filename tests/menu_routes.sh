# Sourced by the end-to-end drives: the way to each entry of the "file" menu,
# read from the output of the build's tests/menu_routes (kind, label, id, keys
# down from the top, keys up through the wrap-around; tab-separated), which
# prints them from the menu the program builds. The drive defines keys().

# Reads the table: menu_routes_load PROGRAM.
menu_routes_load() {
  menu_routes=$("$1") && [ -n "$menu_routes" ] || { echo "$1 printed no menu"; return 1; }
}

# Field N of the entry labelled LABEL: 3 its id, 4 and 5 its keys.
menu_field() {  # label, N
  awk -F '\t' -v label="$1" -v field="$2" \
    '$2 == label { print $field; found = 1 } END { exit !found }' <<<"$menu_routes" ||
    { echo "no menu entry labelled $1" >&2; return 1; }
}
menu_id() { menu_field "$1" 3; }

# Chooses the item labelled LABEL, or opens the submenu so labelled, by the
# keys down from the top, or with "up" by those through the wrap-around.
menu() {  # label [up]
  local route
  route=$(menu_field "$1" "$([ "${2:-}" = up ] && echo 5 || echo 4)") || return 1
  read -ra route <<<"$route"
  menu_keys "${route[@]}"
}

# Types a route; a drive may define its own after sourcing this file.
menu_keys() { keys "$@"; }
