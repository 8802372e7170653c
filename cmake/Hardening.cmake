# The hardening Debian builds its packages with, taken from dpkg-buildflags
# (with DEB_BUILD_MAINT_OPTIONS=hardening=+all): stack protector, format
# checks, _FORTIFY_SOURCE, and full RELRO with BIND_NOW. Only the hardening
# flags are used; optimization and debug information stay with the build
# type, and the path mapping is left out so that ccache can share objects
# between checkouts.
#
# _FORTIFY_SOURCE needs an optimizing build, and the sanitizers and libFuzzer
# bring checks of their own, so those builds go without.
option(VANTORA_HARDENING "Build with the hardening flags of dpkg-buildflags" ON)

set(_vantora_optimizing FALSE)
get_property(_vantora_multi_config GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
if(NOT _vantora_multi_config AND CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
  set(_vantora_optimizing TRUE)
endif()

if(VANTORA_HARDENING AND _vantora_optimizing AND NOT VANTORA_SANITIZE AND NOT VANTORA_TSAN AND NOT VANTORA_FUZZ)
  find_program(DPKG_BUILDFLAGS dpkg-buildflags)
  if(NOT DPKG_BUILDFLAGS)
    message(FATAL_ERROR "VANTORA_HARDENING needs dpkg-buildflags (package dpkg-dev), or -DVANTORA_HARDENING=OFF")
  endif()
  function(vantora_dpkg_buildflags kind out)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all ${DPKG_BUILDFLAGS} --get ${kind}
      OUTPUT_VARIABLE _flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(_flags UNIX_COMMAND "${_flags}")
    list(FILTER _flags EXCLUDE REGEX "^-g|^-O|^-ffile-prefix-map=|^-fdebug-prefix-map=")
    set(${out} ${_flags} PARENT_SCOPE)
  endfunction()
  vantora_dpkg_buildflags(CPPFLAGS _cpp)
  vantora_dpkg_buildflags(CXXFLAGS _cxx)
  vantora_dpkg_buildflags(LDFLAGS _ld)
  add_compile_options(${_cpp} ${_cxx})
  add_link_options(${_ld})
  message(STATUS "Hardening from dpkg-buildflags: ${_cpp} ${_cxx} ${_ld}")
endif()
