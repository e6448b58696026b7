#!/usr/bin/env bats
# A target that must not link: the link refuses it, for the reason given.
#   CMAKE= BUILD_DIR= TARGET= REASON= (the environment)
# shellcheck source=tests/bats/helper.bash
. "$BATS_TEST_DIRNAME/../bats/helper.bash"

@test "the link refuses the slip, for its reason" {
    run "$CMAKE" --build "$BUILD_DIR" --target "$TARGET"
    assert_failure
    assert_output --partial "$REASON"
}
