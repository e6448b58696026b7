# Cross build for 32-bit Windows with clang and lld, the second toolchain:
# the same sources and flags as mingw-w64's gcc, to show that nothing leans
# on one compiler. The C++ library is still mingw-w64's (its posix-thread
# build), which clang does not find by itself.
include(${CMAKE_CURRENT_LIST_DIR}/mingw-target.cmake)

set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${MINGW_PREFIX})
set(CMAKE_CXX_COMPILER_TARGET ${MINGW_PREFIX})

file(GLOB MINGW_GCC_POSIX /usr/lib/gcc/${MINGW_PREFIX}/*-posix)
if(NOT MINGW_GCC_POSIX)
    message(FATAL_ERROR "The posix-thread mingw-w64 C++ library was not found. On Debian, as root:\n"
        "  apt-get install -y g++-mingw-w64-i686")
endif()
list(GET MINGW_GCC_POSIX 0 MINGW_GCC_POSIX)
set(CMAKE_CXX_FLAGS_INIT
    "-isystem ${MINGW_GCC_POSIX}/include/c++ -isystem ${MINGW_GCC_POSIX}/include/c++/${MINGW_PREFIX} -isystem ${MINGW_GCC_POSIX}/include/c++/backward")
foreach(kind EXE SHARED MODULE)
    set(CMAKE_${kind}_LINKER_FLAGS_INIT "-fuse-ld=lld -L${MINGW_GCC_POSIX}")
endforeach()
# Programs that link the C++ library statically need its thread library;
# lld finds archives in any order. DLLs link no runtime at all.
string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT " -lpthread")
# gcc's libgcc unwinds by DWARF-2 tables it finds only once registered, and
# the registering start-up objects are gcc's crtbegin.o and crtend.o, which
# also bracket the tables with a start mark and an end mark. Without -B clang
# takes mingw-w64's empty crtbegin.o and crtend.o, every throw finds no frame
# and ends in abort(). (Given to every program's link by CMakeLists.txt, not
# through CMAKE_EXE_LINKER_FLAGS_INIT: that seeds a new tree's cache alone.)
set(REMOTEBRIDGE_PROGRAM_LINK_OPTIONS -B${MINGW_GCC_POSIX})
