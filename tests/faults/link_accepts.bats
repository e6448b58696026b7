#!/usr/bin/env bats
# A target that the link lets through although it is a slip: it links and
# exports the name given, so what the link cannot refuse, the cdecl probe of
# dll_tests must catch.
#   CMAKE= BUILD_DIR= TARGET= OBJDUMP= DLL= EXPORT= (the environment)
# shellcheck source=tests/bats/helper.bash
. "$BATS_TEST_DIRNAME/../bats/helper.bash"

@test "the slip links, and exports its name: the link does not catch it" {
    run "$CMAKE" --build "$BUILD_DIR" --target "$TARGET"
    assert_success
    run "$OBJDUMP" -p "$DLL"
    assert_success
    run awk '/^\[Ordinal\/Name Pointer\] Table/ { on = 1; next } on && /^\t\[/ { print $NF }' <<<"$output"
    assert_line "$EXPORT"
}
