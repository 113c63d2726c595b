# Registers the component libraries of the sanitizer build into the tests'
# registry store (KESTRUM_REGISTRY), as an installation registers them, and
# tells the tests so through KESTRUM_TEST_COMPONENTS_REGISTERED=1.
components_before_tests() {
  local build="$root/build/asan"
  local libs=()
  for lib in "$build"/src/components/*/lib*.so; do
    [ -e "$lib" ] && libs+=("$lib")
  done
  [ ${#libs[@]} -eq 0 ] && return 0
  "$build/src/platform/register_component" "${libs[@]}" >/dev/null
  export KESTRUM_TEST_COMPONENTS_REGISTERED=1
  echo "== registered ${#libs[@]} component libraries"
}
