# Cross build for 32-bit Windows with Debian's mingw-w64 toolchain. The
# posix-thread compilers are the ones whose C++ library has std::thread and
# std::mutex, which GoogleTest and the test programs need; the plug-in itself
# links no runtime at all.
include(${CMAKE_CURRENT_LIST_DIR}/mingw-target.cmake)

set(CMAKE_C_COMPILER ${MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_PREFIX}-g++-posix)
