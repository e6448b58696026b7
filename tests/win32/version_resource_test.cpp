// The version resource of the loaded DLL, read back from its file as
// Explorer's properties page and an installer read it.
#include "paths.h"
#include "windows_text.h"
#include "plugin_fixture.h"
#include "remotebridge_version.h"

#include <cstdio>

namespace {

// The name the build gave the DLL, as a wide string for the wide calls.
const wchar_t kPluginFile[] = L"" PLUGIN_FILE_NAME;

// The one translation the strings are given in: U.S. English, the Western
// European ANSI code page.
const WORD kLanguage = 0x0409;
const WORD kCodePage = 1252;

// What each version string must say; OriginalFilename is checked against the
// file's real name.
struct VersionString {
    const wchar_t* name;
    const char* value;
};

const VersionString kVersionStrings[] = {
    { L"CompanyName", "Remote Bridge developers" },
    { L"FileDescription", "Remote Bridge: PC remote control plug-in for the media player" },
    { L"FileVersion", REMOTEBRIDGE_VERSION_TEXT },
    { L"InternalName", "remotebridge" },
    { L"ProductName", "Remote Bridge" },
    { L"ProductVersion", REMOTEBRIDGE_VERSION_TEXT },
};

// Major, minor, patch and build, as the project's version sets them.
const WORD kVersionNumbers[] = { REMOTEBRIDGE_VERSION_NUMBERS };

std::string Narrow(const std::wstring& wide)
{
    std::string narrow;
    for (wchar_t c : wide)
        narrow += c < 0x80 ? static_cast<char>(c) : '?';
    return narrow;
}

std::wstring LoadedPath()
{
    HMODULE dll = GetModuleHandleW(kPluginFile);
    if (!dll)
        return L"";
    std::wstring path(32768, L'\0');
    path.resize(GetModuleFileNameW(dll, &path[0], static_cast<DWORD>(path.size())));
    return path;
}

std::wstring FileNameOf(const std::wstring& path)
{
    size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

class VersionResource : public PluginTest {
protected:
    void SetUp() override
    {
        PluginTest::SetUp();
        path = LoadedPath();
        ASSERT_FALSE(path.empty()) << "the plug-in is not loaded";
        PrintLine("version resource of " + Utf8(path));
        DWORD handle = 0;
        DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
        ASSERT_NE(0u, size) << "no version resource: error " << GetLastError();
        data.resize(size);
        ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, data.data())) << "error " << GetLastError();
    }

    // The value at the sub-block, or nullptr when the resource lacks it.
    const void* Value(const std::wstring& block, UINT* length)
    {
        void* value = nullptr;
        *length = 0;
        if (!VerQueryValueW(data.data(), block.c_str(), &value, length))
            return nullptr;
        return value;
    }

    std::wstring path;
    std::vector<unsigned char> data;
};

TEST_F(VersionResource, FixedInfoNamesADllOfTheProjectsVersion)
{
    UINT length = 0;
    const VS_FIXEDFILEINFO* fixed = static_cast<const VS_FIXEDFILEINFO*>(Value(L"\\", &length));
    ASSERT_NE(nullptr, fixed);
    ASSERT_EQ(sizeof *fixed, length);
    EXPECT_EQ(0xFEEF04BDu, fixed->dwSignature);
    const DWORD versionMS = MAKELONG(kVersionNumbers[1], kVersionNumbers[0]);
    const DWORD versionLS = MAKELONG(kVersionNumbers[3], kVersionNumbers[2]);
    EXPECT_EQ(versionMS, fixed->dwFileVersionMS);
    EXPECT_EQ(versionLS, fixed->dwFileVersionLS);
    EXPECT_EQ(versionMS, fixed->dwProductVersionMS);
    EXPECT_EQ(versionLS, fixed->dwProductVersionLS);
    EXPECT_EQ(0u, fixed->dwFileFlags & fixed->dwFileFlagsMask) << "not a debug, pre-release or patched build";
    EXPECT_EQ(static_cast<DWORD>(VOS__WINDOWS32), fixed->dwFileOS);
    EXPECT_EQ(static_cast<DWORD>(VFT_DLL), fixed->dwFileType);
    EXPECT_EQ(static_cast<DWORD>(VFT2_UNKNOWN), fixed->dwFileSubtype);

    // The text the strings give is the same version.
    char text[32];
    std::snprintf(text, sizeof text, "%u.%u.%u", kVersionNumbers[0], kVersionNumbers[1], kVersionNumbers[2]);
    EXPECT_STREQ(text, REMOTEBRIDGE_VERSION_TEXT);
}

TEST_F(VersionResource, OneTranslation)
{
    UINT length = 0;
    const WORD* translation = static_cast<const WORD*>(Value(L"\\VarFileInfo\\Translation", &length));
    ASSERT_NE(nullptr, translation);
    ASSERT_EQ(2 * sizeof(WORD), length) << "one language and code page pair";
    EXPECT_EQ(kLanguage, translation[0]);
    EXPECT_EQ(kCodePage, translation[1]);
}

TEST_F(VersionResource, EveryStringInTheTranslation)
{
    wchar_t block[64];
    swprintf(block, sizeof block / sizeof block[0], L"\\StringFileInfo\\%04X%04X\\", kLanguage, kCodePage);
    std::vector<VersionString> strings(std::begin(kVersionStrings), std::end(kVersionStrings));
    std::string fileName = Narrow(FileNameOf(path));
    strings.push_back(VersionString { L"OriginalFilename", fileName.c_str() });
    for (const VersionString& expected : strings) {
        SCOPED_TRACE(Narrow(expected.name));
        UINT length = 0;
        const wchar_t* value = static_cast<const wchar_t*>(Value(block + std::wstring(expected.name), &length));
        ASSERT_NE(nullptr, value) << "missing";
        EXPECT_EQ(expected.value, Narrow(std::wstring(value)));
    }
}

}
