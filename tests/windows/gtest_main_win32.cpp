// GoogleTest's main for the Windows tests: a crash ends the run with the
// exception's code, never with status 0, and the arguments arrive in UTF-16.
#include <gtest/gtest.h>

#include "unhandled_exit.h"

int wmain(int argc, wchar_t** argv)
{
    end_process_on_unhandled_exception();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
