// Windows: threads are named through SetThreadDescription (Windows 10 1607 and later), looked
// up at run time so that the program still starts where the call is missing.

#include <windows.h>

#include <string>

#include "document/thread_name.h"

namespace quirelane::document {

void name_this_thread(const char* name) noexcept {
    using describe = HRESULT(WINAPI*)(HANDLE, PCWSTR);
    static const auto set_description = reinterpret_cast<describe>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription")));
    if (!set_description) return;
    wchar_t wide[64];
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, name, -1, wide, 64);
    if (n <= 0) return;
    wide[63] = L'\0';
    set_description(::GetCurrentThread(), wide);
}

}  // namespace quirelane::document
