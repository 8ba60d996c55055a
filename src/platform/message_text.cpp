// The words of a message: pieces of our own text and values, put together.
#include "message_text.h"

message_text message_text::own(std::string_view cp437) {
    message_text text;
    text.append(cp437, false);
    return text;
}

message_text message_text::value(std::string_view value) {
    message_text text;
    text.append(value, true);
    return text;
}

void message_text::append(std::string_view bytes, bool value) {
    if (bytes.empty()) return;
    // Pieces of one kind side by side are one piece: two texts that read alike compare equal.
    if (!pieces_.empty() && pieces_.back().value == value) {
        pieces_.back().bytes += bytes;
        return;
    }
    pieces_.push_back({std::string(bytes), value});
}

message_text& message_text::operator+=(const message_text& more) {
    for (const piece& part : more.pieces_) append(part.bytes, part.value);
    return *this;
}

std::string message_text::bytes() const {
    std::string all;
    for (const piece& part : pieces_) all += part.bytes;
    return all;
}

message_text operator+(message_text first, const message_text& second) {
    first += second;
    return first;
}
