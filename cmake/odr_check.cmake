# ZTOOLS_ODR_CHECK: the programs are linked with gcc's link-time
# optimization, which sees every translation unit at once, and a type or
# function defined twice differently under one name (a one-definition
# violation, which the compiler alone cannot see and which makes a program
# free through the wrong destructor) fails the link. One CI build has it
# (scripts/run-tests); tests/layers/test_odr_check.py builds a probe with it.
option(ZTOOLS_ODR_CHECK "Fail the link on a name defined twice (gcc, link-time optimization)" OFF)
if(ZTOOLS_ODR_CHECK)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    message(FATAL_ERROR "ZTOOLS_ODR_CHECK needs gcc")
  endif()
  include(CheckIPOSupported)
  check_ipo_supported(RESULT ipo_supported OUTPUT ipo_output LANGUAGES CXX)
  if(NOT ipo_supported)
    message(FATAL_ERROR "ZTOOLS_ODR_CHECK: no link-time optimization: ${ipo_output}")
  endif()
  set(CMAKE_INTERPROCEDURAL_OPTIMIZATION ON)
  add_link_options(-Werror=odr -Werror=lto-type-mismatch)
endif()
