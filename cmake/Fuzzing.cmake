# libFuzzer targets (fuzz/). A build with this on holds only the readers of
# server answers and ticket texts, the fuzz targets and the seed-corpus maker;
# it needs clang (scripts/fuzz configures build-fuzz/ with it).
option(VANTORA_FUZZ "Build only the libFuzzer targets (needs clang)" OFF)
if(VANTORA_FUZZ AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "VANTORA_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++")
endif()
