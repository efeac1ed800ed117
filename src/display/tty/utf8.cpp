/*
 * utf8.cpp - UTF-8 conversions of the terminal driver.
 */
#include "utf8.h"

int Utf8Decoder::feed(unsigned char b)
{
    if (need > 0) {
        if ((b & 0xC0) == 0x80) {
            value = (value << 6) | (b & 0x3F);
            if (--need == 0)
                return value <= 0xFF ? value : UTF8_TOO_WIDE;
            return -1;
        }
        need = 0; /* a broken sequence: take the byte on its own */
    }
    if (b < 0x80)
        return b;
    if ((b & 0xE0) == 0xC0) {
        need = 1;
        value = b & 0x1F;
        return -1;
    }
    if ((b & 0xF0) == 0xE0) {
        need = 2;
        value = b & 0x0F;
        return -1;
    }
    if ((b & 0xF8) == 0xF0) {
        need = 3;
        value = b & 0x07;
        return -1;
    }
    return b;
}

void latin1_to_utf8(unsigned char c, std::string &out)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
        return;
    }
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
}

void acs_to_utf8(unsigned char c, std::string &out)
{
    if (const char *box = acs_box(c))
        out += box;
    else
        out += static_cast<char>(c < 0x80 ? c : '?');
}

const char *acs_box(unsigned char c)
{
    switch (c) {
    case 'j': return "\xE2\x94\x98"; /* lower right corner */
    case 'k': return "\xE2\x94\x90"; /* upper right corner */
    case 'l': return "\xE2\x94\x8C"; /* upper left corner */
    case 'm': return "\xE2\x94\x94"; /* lower left corner */
    case 'n': return "\xE2\x94\xBC"; /* crossing */
    case 'q': return "\xE2\x94\x80"; /* horizontal line */
    case 't': return "\xE2\x94\x9C"; /* tee pointing right */
    case 'u': return "\xE2\x94\xA4"; /* tee pointing left */
    case 'v': return "\xE2\x94\xB4"; /* tee pointing up */
    case 'w': return "\xE2\x94\xAC"; /* tee pointing down */
    case 'x': return "\xE2\x94\x82"; /* vertical line */
    case 'a': return "\xE2\x96\x92"; /* checker board */
    case '0': return "\xE2\x96\x88"; /* solid block */
    case '`': return "\xE2\x97\x86"; /* diamond */
    case '~': return "\xC2\xB7";     /* bullet */
    case ',': return "\xE2\x86\x90"; /* arrow left */
    case '+': return "\xE2\x86\x92"; /* arrow right */
    case '.': return "\xE2\x86\x93"; /* arrow down */
    case '-': return "\xE2\x86\x91"; /* arrow up */
    default: return nullptr;
    }
}
