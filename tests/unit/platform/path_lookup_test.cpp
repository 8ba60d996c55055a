// Names found in any letter case, on every platform.
#include "path_lookup.h"

#include <filesystem>

#include "temp_dir.h"

namespace {

// Looks up a nested path in the wrong letter case and expects the spelling found on disk, a
// failure where a directory is missing, and, for creation, the new last name kept as it was asked
// for.
class PathLookupTest : public temp_dir_test {};

TEST_F(PathLookupTest, ResolvesNamesInAnyCase) {
    std::filesystem::create_directories("Srv/Files");
    write_file("Srv/Files/game.zip", "x");
    EXPECT_EQ(resolve_path(in_root("SRV/FILES/GAME.ZIP"), letter_case::any).value(), in_root("Srv/Files/game.zip"));
    EXPECT_EQ(resolve_path(native("srv/files/Game.Zip"), letter_case::any).value(), native("Srv/Files/game.zip"));
    EXPECT_FALSE(resolve_path(native("SRV/NONE/GAME.ZIP"), letter_case::any).has_value());
    EXPECT_EQ(resolve_for_creation(native("SRV/FILES/NEW.ZIP")), native("Srv/Files/NEW.ZIP"));
}

}  // namespace
