// Code page 437 and UTF-8: the code page's table, a strict UTF-8 decoder, and
// the conversions both ways.
#include "cp437.h"

namespace {

// Unicode code points of code page 437's bytes 0x80 to 0xFF.
constexpr char16_t cp437_high[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

void append_utf8(std::string& out, char16_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The code point of the UTF-8 character that starts at `at`, and its length;
// a length of 0 when the bytes there are no well-formed character.
struct utf8_character {
    char32_t code = 0;
    std::size_t length = 0;
};

utf8_character decode_utf8(std::string_view text, std::size_t at) {
    constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    utf8_character c;
    if (lead < 0x80) return {lead, 1};
    if (lead >= 0xC2 && lead <= 0xDF) c = {static_cast<char32_t>(lead & 0x1F), 2};
    else if (lead >= 0xE0 && lead <= 0xEF) c = {static_cast<char32_t>(lead & 0x0F), 3};
    else if (lead >= 0xF0 && lead <= 0xF4) c = {static_cast<char32_t>(lead & 0x07), 4};
    else return {};
    if (text.size() - at < c.length) return {};
    for (std::size_t i = 1; i < c.length; ++i) {
        const unsigned char next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80) return {};
        c.code = (c.code << 6) | (next & 0x3F);
    }
    if (c.code < smallest[c.length] || c.code > 0x10FFFF || (c.code >= 0xD800 && c.code <= 0xDFFF)) return {};
    return c;
}

char cp437_byte(char32_t code) {
    if (code < 0x80) return static_cast<char>(code);
    for (std::size_t i = 0; i < 128; ++i) {
        if (cp437_high[i] == code) return static_cast<char>(0x80 + i);
    }
    return '?';
}

}  // namespace

std::string utf8_to_cp437(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        const utf8_character c = decode_utf8(utf8, at);
        out += c.length == 0 ? '?' : cp437_byte(c.code);
        at += c.length == 0 ? 1 : c.length;
    }
    return out;
}

std::string cp437_to_utf8(std::string_view cp437) {
    std::string out;
    out.reserve(cp437.size() + 8);
    for (char c : cp437) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x80) out += c;
        else append_utf8(out, cp437_high[byte - 0x80]);
    }
    return out;
}

char32_t cp437_code_point(unsigned char byte) { return byte < 0x80 ? byte : cp437_high[byte - 0x80]; }

bool is_utf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const utf8_character c = decode_utf8(text, at);
        if (c.length == 0) return false;
        at += c.length;
    }
    return true;
}

bool cp437_spells(std::string_view utf8) { return cp437_to_utf8(utf8_to_cp437(utf8)) == utf8; }

