# Shared build settings for every Halcyra target.

if(WIN32)
  set(HALCYRA_WINDOWS ON)
  enable_language(RC)
  set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
else()
  set(HALCYRA_WINDOWS OFF)
endif()

option(HALCYRA_SANITIZE "Build the native logic and tests with AddressSanitizer and UBSan" ON)

if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  add_compile_options(-Wall -Wextra -Wno-unused-parameter)
elseif(MSVC)
  add_compile_options(/W4 /utf-8)
endif()

if(NOT HALCYRA_WINDOWS AND HALCYRA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(HALCYRA_WINDOWS)
  add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00 WINVER=0x0A00)
endif()

# A platform-free logic library: the same sources go into the programs and
# into the native unit tests.
function(halcyra_logic_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# A Windows GUI program that runs on its own: static runtime, wide entry point.
function(halcyra_windows_program target)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++ -municode -mwindows)
  elseif(MSVC)
    set_property(TARGET ${target} PROPERTY MSVC_RUNTIME_LIBRARY "MultiThreaded$<$<CONFIG:Debug>:Debug>")
    set_property(TARGET ${target} PROPERTY WIN32_EXECUTABLE ON)
  endif()
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
endfunction()

# A Windows console program used only by the tests (launchers, stand-ins);
# entry main or wmain (add -municode for wmain yourself).
function(halcyra_windows_test_program target)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++)
  endif()
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/testbin)
endfunction()
