// selftest: the plug-in's test suite and the real-binary checks, run against
// the plug-in's DLL beside this program, on the user's own Windows.
//
// It refuses to start while a player window is open, since the test keys
// would reach it, and it leaves no window, process or file behind. Its last
// line is "N passed, N failed"; it exits 0 only when every test passed.
#include "player_classes.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

const int kRefused = 2;

const char* OpenPlayerClass()
{
    for (const char* className : { kFocusWindowClass, kKeyWindowClass }) {
        if (FindWindowA(className, nullptr))
            return className;
    }
    return nullptr;
}

bool PluginBesideUs()
{
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    if (length == 0 || length >= sizeof path)
        return false;
    char* slash = std::strrchr(path, '\\');
    char* name = slash ? slash + 1 : path;
    if (static_cast<size_t>(path + sizeof path - name) <= sizeof PLUGIN_FILE_NAME)
        return false;
    std::strcpy(name, PLUGIN_FILE_NAME);
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

}

int main(int argc, char** argv)
{
    if (const char* className = OpenPlayerClass()) {
        std::printf("selftest: a player is running (a window of class \"%s\" is open); close it and run selftest "
                    "again, since the test keys would reach it\n",
            className);
        return kRefused;
    }
    if (!PluginBesideUs()) {
        std::printf("selftest: there is no " PLUGIN_FILE_NAME " beside selftest.exe; run it in the unpacked folder\n");
        return kRefused;
    }
    ::testing::InitGoogleTest(&argc, argv);
    int status = RUN_ALL_TESTS();
    const ::testing::UnitTest& run = *::testing::UnitTest::GetInstance();
    std::printf("%d passed, %d failed\n", run.successful_test_count(), run.failed_test_count());
    return status == 0 && run.failed_test_count() == 0 ? 0 : 1;
}
