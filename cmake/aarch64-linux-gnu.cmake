# Cross build for 64-bit ARM Linux (arm64: a Raspberry Pi 3 and later, other
# small boards) with Debian's cross compilers and the arm64 libraries that
# Debian's multiarch installs beside the machine's own (zlib1g-dev:arm64 and
# the others; scripts/build-arm64 installs them). Same choices as the Linux
# build: libarchive static where its static library is at hand, the rest
# shared. The programs run under qemu-user (qemu-aarch64-static).

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(ZTOOLS_CROSS_HOST aarch64-linux-gnu)

set(CMAKE_C_COMPILER ${ZTOOLS_CROSS_HOST}-gcc)
set(CMAKE_CXX_COMPILER ${ZTOOLS_CROSS_HOST}-g++)

# Multiarch: the arm64 libraries are in /usr/lib/aarch64-linux-gnu, their
# CMake and pkg-config files there too; the headers in /usr/include are the
# same for every architecture. The machine's own libraries, in
# /usr/lib/x86_64-linux-gnu, are never searched.
set(CMAKE_LIBRARY_ARCHITECTURE ${ZTOOLS_CROSS_HOST})
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/${ZTOOLS_CROSS_HOST}/pkgconfig:/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# CTest and GoogleTest's test discovery run the programs through qemu; the
# end-to-end tests start them directly, which needs the kernel to hand arm64
# programs to qemu (binfmt_misc: scripts/build-arm64 sees to it), since a
# program started by another (a hook, setpriv, strace) is one too.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(ZTOOLS_QEMU NAMES qemu-aarch64-static qemu-aarch64 REQUIRED)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${ZTOOLS_QEMU}")
endif()
