/*
 * comtext.cpp - texts between the engine (ANSI) and COM (wide), and the
 * system's text of a status code.
 */
#include <cstdio>
#include <cstring>
#include <vector>

#include "comobj.h"

namespace {
/* Both buffers grow to the largest text seen and never shrink. */
struct ComTextBuffers {
    std::vector<char> wide;   /* 4-byte byte length, the characters, NUL */
    std::vector<char> narrow; /* the characters, NUL */
};
ComTextBuffers &buffers()
{
    static ComTextBuffers state;
    return state;
}
} // namespace

// The result lies in the shared buffer and holds until the next call, so a caller that keeps it
// must copy it. A count of zero or less means the text is measured up to its NUL.
extern "C" wchar_t *sm_com_to_wide(const char *text, int count)
{
    if (!text)
        return nullptr;
    int bytes = count > 0 ? count : static_cast<int>(std::strlen(text));
    int chars = bytes ? MultiByteToWideChar(CP_ACP, 0, text, bytes, nullptr, 0) : 0;
    // Laid out like a BSTR, with the byte length just before the characters: "ab" needs 4 + 3 * 2
    // = 10 bytes and gets the length 4, the NUL not counted.
    size_t need = sizeof(uint32_t) + (static_cast<size_t>(chars) + 1) * sizeof(wchar_t);
    std::vector<char> &b = buffers().wide;
    try {
        if (b.size() < need)
            b.resize(need);
    } catch (...) {
        return nullptr;
    }
    auto *wide = reinterpret_cast<wchar_t *>(b.data() + sizeof(uint32_t));
    if (chars)
        MultiByteToWideChar(CP_ACP, 0, text, bytes, wide, chars);
    wide[chars] = 0;
    uint32_t length = static_cast<uint32_t>(chars) * sizeof(wchar_t);
    std::memcpy(b.data(), &length, sizeof length);
    return wide;
}

extern "C" char *sm_com_to_narrow(const wchar_t *text, int count)
{
    if (!text)
        return nullptr;
    int chars = count > 0 ? count : static_cast<int>(wcslen(text));
    // The first call only measures, as one character can take more than one ANSI byte. Empty text
    // skips both calls, because a zero length makes them fail.
    int bytes = chars ? WideCharToMultiByte(CP_ACP, 0, text, chars, nullptr, 0, nullptr, nullptr) : 0;
    std::vector<char> &b = buffers().narrow;
    try {
        if (b.size() < static_cast<size_t>(bytes) + 1)
            b.resize(static_cast<size_t>(bytes) + 1);
    } catch (...) {
        return nullptr;
    }
    if (bytes)
        WideCharToMultiByte(CP_ACP, 0, text, chars, b.data(), bytes, nullptr, nullptr);
    b[static_cast<size_t>(bytes)] = 0;
    return b.data();
}

char *sm_com_error_text(HRESULT status, char *buffer)
{
    // Fill the first three inserts of a system message, whose real values are not known here.
    const char *inserts[3] = {"???", "???", "???"};
    DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ARGUMENT_ARRAY;
    DWORD n = FormatMessageA(flags, nullptr, static_cast<DWORD>(status), LANG_USER_DEFAULT, buffer,
                             COM_ERROR_TEXT_SIZE, reinterpret_cast<va_list *>(const_cast<char **>(inserts)));
    if (n == 0) {
        std::snprintf(buffer, COM_ERROR_TEXT_SIZE, "Unknown error 0x%lX", static_cast<unsigned long>(status));
        return buffer;
    }
    buffer[COM_ERROR_TEXT_SIZE - 1] = 0;
    size_t len = std::strlen(buffer);
    // Cuts the trailing line break and blanks. The unsigned cast keeps characters from 0x80 up
    // from counting as negative and being cut too.
    while (len > 0 && static_cast<unsigned char>(buffer[len - 1]) <= ' ')
        buffer[--len] = 0;
    return buffer;
}
