// For the tests and the fuzz targets: every member of an archive decoded as
// its description would be, each bounded, in the reader's order. A reader
// whose decoders a test wants to see on every member gives this.
#pragma once

#include <string>
#include <vector>

#include "description_lookup.h"

namespace formats {

struct decoded_member {
    std::string name;  // as the reader's walk (or its library) gives it
    description_lookup result;
};

struct member_decoding {
    std::vector<decoded_member> members;
    bool complete = false;  // false when the member list broke off or the bytes are no such archive
    std::string reason;     // then how
};

}  // namespace formats
