# Building with Debian's emscripten (through emcmake): the test emulator,
# GoogleTest from its sources, and the link options a module run by node
# needs.

# emcmake, unless told otherwise, runs the tests with a node flag that
# Node 20 rejects (--experimental-wasm-threads); the core uses no threads,
# so plain node runs them.
find_program(MEKKORO_NODE NAMES node nodejs)
if(NOT MEKKORO_NODE)
    message(FATAL_ERROR "node is missing: the WebAssembly build needs it to link and to run its tests")
endif()
if(NOT CMAKE_CROSSCOMPILING_EMULATOR OR CMAKE_CROSSCOMPILING_EMULATOR MATCHES "--experimental-wasm-threads")
    set(CMAKE_CROSSCOMPILING_EMULATOR "${MEKKORO_NODE}" CACHE STRING
        "Runs the WebAssembly tests" FORCE)
endif()

# emcc runs its JavaScript optimiser with node, which needs acorn; a node
# that is not Debian's own does not look where Debian keeps its modules.
set(MEKKORO_NODE_PATH "/usr/share/nodejs" CACHE PATH "Where node finds acorn for emcc")
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env "NODE_PATH=${MEKKORO_NODE_PATH}")

# Options for a program that node runs from the build folder: the module is
# compiled as it loads (Node 20's fetch cannot read a plain path, and the
# runtime would try it), and the heap grows as a test needs. The code is
# optimised as it compiles; binaryen's own -O3 at the link took most of
# the tests' build time and changes no result.
set(MEKKORO_WASM_NODE_LINK_OPTIONS
    -sENVIRONMENT=node -sWASM_ASYNC_COMPILATION=0 -sALLOW_MEMORY_GROWTH=1 -O1)

# GoogleTest built from the sources Debian's googletest package ships: the
# prebuilt libraries are for the host, and nothing is fetched.
set(MEKKORO_GTEST_SOURCE "/usr/src/googletest" CACHE PATH "GoogleTest's sources")
macro(mekkoro_wasm_gtest)
    if(NOT EXISTS "${MEKKORO_GTEST_SOURCE}/CMakeLists.txt")
        message(FATAL_ERROR "GoogleTest's sources are missing from ${MEKKORO_GTEST_SOURCE} (Debian package googletest)")
    endif()
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
    add_subdirectory("${MEKKORO_GTEST_SOURCE}" "${PROJECT_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL SYSTEM)
    # Its own lists name them GTest::gtest and GTest::gtest_main, as the
    # installed package does.
    target_link_options(gtest_main INTERFACE ${MEKKORO_WASM_NODE_LINK_OPTIONS})
endmacro()
