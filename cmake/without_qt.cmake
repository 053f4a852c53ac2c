# The build without Qt (included from the top CMakeLists.txt): the table
# store with its tools and tests, and the parts of the other seams that need
# no Qt. This is what the Windows cross build makes and runs under Wine.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  add_compile_options(-Wall -Wextra -Wno-unused-parameter)
endif()
if(WIN32)
  add_compile_definitions(NOMINMAX)  # <windows.h> without min and max macros
endif()
set(CMAKE_AUTOMOC OFF)

add_subdirectory(src/xbase)
add_subdirectory(src/bonuscard)
add_subdirectory(src/common)
add_subdirectory(tools/xbtool)
add_subdirectory(tools/storebench)

if(VELMO_BUILD_TESTS)
  enable_testing()
  # The native build of the same source tree: the tables a build without Qt
  # cannot make itself (hancode.dbf), and the storebench the Windows one is
  # measured beside.
  set(VELMO_NATIVE_BUILD_DIR ${CMAKE_SOURCE_DIR}/build CACHE PATH "the native build of this source tree")
  set(VELMO_HANCODE_DBF ${VELMO_NATIVE_BUILD_DIR}/velmo/basedata/hancode.dbf CACHE FILEPATH
      "the hancode table the converter is compared with")
  # GoogleTest from Debian's sources (package googletest) for the target;
  # a native build may take the installed one.
  set(VELMO_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for builds that cannot use the installed libraries")
  if(CMAKE_CROSSCOMPILING)
    set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    add_subdirectory(${VELMO_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)  # defines GTest::gtest, GTest::gtest_main
  else()
    find_package(GTest REQUIRED)
  endif()
  include(GoogleTest)
  add_subdirectory(tests)
  if(CMAKE_CROSSCOMPILING)
    # storebench at 100,000 rows, native and under Wine, figures side by side
    # in the test's output (nothing is judged but that both run through).
    add_test(NAME win.storebench.NativeAndWindowsAt100000Rows
             COMMAND ${CMAKE_SOURCE_DIR}/scripts/storebench-pair.sh ${VELMO_NATIVE_BUILD_DIR}/velmo/storebench
                     $<TARGET_FILE:storebench> 100000)
    set_tests_properties(win.storebench.NativeAndWindowsAt100000Rows PROPERTIES RUN_SERIAL TRUE TIMEOUT 900)
  endif()
endif()
