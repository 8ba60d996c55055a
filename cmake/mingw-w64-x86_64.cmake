# Cross build for 64-bit Windows with Debian's mingw-w64 -posix compilers
# (the -win32 ones lack std::thread and std::mutex). Programs link statically,
# so that they need no DLL beside them, and run under wine through
# scripts/wine-run, with a wine prefix of their own in the build directory.
#
# ZTOOLS_WINDOWS_DEPS: the prefix that scripts/install-deps-windows filled
# (libbz2, liblzma, libarchive, liblhasa, GoogleTest); by default the one in
# the user's cache that scripts/windows-deps-dir names.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ZTOOLS_MINGW_HOST x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${ZTOOLS_MINGW_HOST}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZTOOLS_MINGW_HOST}-g++-posix)
set(CMAKE_RC_COMPILER ${ZTOOLS_MINGW_HOST}-windres)

get_filename_component(ZTOOLS_SOURCE_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
if(NOT ZTOOLS_WINDOWS_DEPS)
  if(DEFINED ENV{ZTOOLS_CACHE})
    set(ZTOOLS_WINDOWS_DEPS "$ENV{ZTOOLS_CACHE}/windows-deps/prefix")
  elseif(DEFINED ENV{XDG_CACHE_HOME})
    set(ZTOOLS_WINDOWS_DEPS "$ENV{XDG_CACHE_HOME}/ztools/windows-deps/prefix")
  else()
    set(ZTOOLS_WINDOWS_DEPS "$ENV{HOME}/.cache/ztools/windows-deps/prefix")
  endif()
endif()
# try_compile projects read this file again: hand them the prefix.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZTOOLS_WINDOWS_DEPS)

set(CMAKE_FIND_ROOT_PATH "${ZTOOLS_WINDOWS_DEPS}" /usr/${ZTOOLS_MINGW_HOST})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config reads only the prefix's .pc files, never the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} "${ZTOOLS_WINDOWS_DEPS}/lib/pkgconfig")

# Without -static the programs need libwinpthread-1.dll (even with
# -static-libgcc -static-libstdc++); without the static zlib, zlib1.dll.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(ZLIB_USE_STATIC_LIBS ON)

# CTest, and GoogleTest's test discovery at build time, run the programs
# through wine, in the prefix ZTOOLS_WINEPREFIX (made on first use, in a few
# seconds; by default "wine" in the build directory).
if(NOT ZTOOLS_WINEPREFIX)
  set(ZTOOLS_WINEPREFIX "${CMAKE_BINARY_DIR}/wine")
endif()
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${ZTOOLS_SOURCE_ROOT}/scripts/wine-run;${ZTOOLS_WINEPREFIX}")
endif()
