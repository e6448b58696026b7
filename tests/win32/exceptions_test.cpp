// The test programs' own runtime: a throw must reach its catch, or a test
// whose set-up throws ends the whole program in place of failing one case,
// and GoogleTest's own exception handling is lost with it.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Out of line, so the throw unwinds a frame of its own and is not folded
// into the caller's try block.
[[gnu::noinline]] void ThrowFromOwnFrame(const std::string& what)
{
    throw std::runtime_error(what);
}

TEST(ExceptionsTest, ThrowInTestCodeReachesItsCatch)
{
    std::string caught;
    try {
        ThrowFromOwnFrame("set-up failed");
    } catch (const std::runtime_error& error) {
        caught = error.what();
    }
    EXPECT_EQ(caught, "set-up failed");
}

TEST(ExceptionsTest, ThrowFromTheCxxLibraryReachesExpectThrow)
{
    // std::vector::at throws from inside the C++ library's own code, whose
    // unwind tables are linked in from its archive.
    const std::vector<int> empty;
    EXPECT_THROW(static_cast<void>(empty.at(1)), std::out_of_range);
}

} // namespace
