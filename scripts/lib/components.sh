# components_before_tests BUILD: registers the component libraries of build
# tree BUILD (listed in BUILD/components.list by kestrum_component) into the
# tests' registry store (KESTRUM_REGISTRY), as an installation registers
# them, and tells the tests so through KESTRUM_TEST_COMPONENTS_REGISTERED=1.
components_before_tests() {
  local build="$1"
  local libs=() lib
  [ -f "$build/components.list" ] || return 0
  while IFS= read -r lib; do
    [ -e "$lib" ] && libs+=("$lib")
  done <"$build/components.list"
  [ ${#libs[@]} -eq 0 ] && return 0
  [ -x "$build/src/platform/register_component" ] || return 0
  "$build/src/platform/register_component" "${libs[@]}" >/dev/null
  export KESTRUM_TEST_COMPONENTS_REGISTERED=1
  echo "== registered ${#libs[@]} component libraries"
}
