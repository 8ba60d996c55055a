// The words of a message, in two kinds that the console shows each its own
// way (console.h): texts of our own, in code page 437 (a message's words, a
// reason), and values (a name, a path, the system's words), as they come.
// A reason that names a file keeps the name a value beside its words, so
// that neither is shown in the other's code page.
//
// Invariants:
//  T1. Every text of our own is code page 437, every value is as the system
//      gave it (POSIX: its bytes; Windows: UTF-8): a piece never mixes both.
//  T2. Nothing becomes a text of our own unawares: own_text is made
//      explicitly, from a table's literal, and a string is a value unless
//      it is given as message_text::own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// A text of our own, in code page 437: a message's words or a reason, from a
// layer's table of texts.
struct own_text {
    constexpr explicit own_text(const char* text) : cp437(text) {}
    const char* cp437;
};

class message_text {
public:
    struct piece {
        std::string bytes;
        bool value = false;  // a value, else a text of our own
        bool operator==(const piece& other) const { return bytes == other.bytes && value == other.value; }
    };

    message_text() = default;
    message_text(own_text text) { append(text.cp437, false); }

    // Our own words made at run time (a reader's reason, a method's number), in code page 437.
    static message_text own(std::string_view cp437);
    // A name, a path or the system's words, as they come.
    static message_text value(std::string_view value);

    message_text& operator+=(const message_text& more);
    bool empty() const { return pieces_.empty(); }
    const std::vector<piece>& pieces() const { return pieces_; }
    bool operator==(const message_text& other) const { return pieces_ == other.pieces_; }
    bool operator!=(const message_text& other) const { return !(*this == other); }

    // The bytes themselves, each piece as it is held (for tests, and for
    // comparisons of a reason with a known one).
    std::string bytes() const;

private:
    void append(std::string_view bytes, bool value);
    std::vector<piece> pieces_;
};

message_text operator+(message_text first, const message_text& second);

// Shorthands: message_text::value and message_text::own.
inline message_text as_value(std::string_view value) { return message_text::value(value); }
inline message_text own_words(std::string_view cp437) { return message_text::own(cp437); }
