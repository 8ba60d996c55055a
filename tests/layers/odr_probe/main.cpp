// A program that links both sides and uses both types, as every program
// of the project linked the ZIP layer and the libarchive readers.
#include <cstddef>

std::size_t zip_side_size();
std::size_t reader_side_size();

int main() { return static_cast<int>(zip_side_size() + reader_side_size()); }
