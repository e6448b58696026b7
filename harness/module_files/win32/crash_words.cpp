#include "crash_words.h"

#include "paths.h"
#include "windows_text.h"

#include <cstdio>

namespace {

struct ExceptionWord {
    DWORD code;
    const char* name;
};

const ExceptionWord kExceptionWords[] = {
    { EXCEPTION_ACCESS_VIOLATION, "access violation" },
    { EXCEPTION_STACK_OVERFLOW, "stack overflow" },
    { EXCEPTION_INT_DIVIDE_BY_ZERO, "integer division by zero" },
    { EXCEPTION_ILLEGAL_INSTRUCTION, "illegal instruction" },
    { EXCEPTION_PRIV_INSTRUCTION, "privileged instruction" },
    { EXCEPTION_BREAKPOINT, "breakpoint" },
    { EXCEPTION_IN_PAGE_ERROR, "page not readable" },
    { EXCEPTION_DATATYPE_MISALIGNMENT, "misaligned data" },
    // What the C++ runtimes of Windows raise for a throw nothing caught.
    { 0xE06D7363ul, "C++ exception" },
};

}

const char* ExceptionName(DWORD code)
{
    for (const ExceptionWord& word : kExceptionWords) {
        if (word.code == code)
            return word.name;
    }
    return "exception";
}

std::string ExceptionText(DWORD code)
{
    char text[64];
    std::snprintf(text, sizeof text, "%s 0x%08lX", ExceptionName(code), static_cast<unsigned long>(code));
    return text;
}

std::string WhereInModule(const void* address)
{
    char where[64];
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            static_cast<LPCWSTR>(address), &module)) {
        std::snprintf(where, sizeof where, "0x%08lX, in no module",
            static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(address)));
        return where;
    }
    std::wstring path = ModuleFileName(module);
    std::wstring::size_type slash = path.find_last_of(L"\\/");
    std::snprintf(where, sizeof where, "+0x%lX",
        static_cast<unsigned long>(static_cast<const char*>(address) - reinterpret_cast<const char*>(module)));
    return Utf8(path.substr(slash == std::wstring::npos ? 0 : slash + 1)) + where;
}
