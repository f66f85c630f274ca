# Debian's hardening flags, as dpkg-buildflags gives them with every hardening feature on (stack
# protector, fortified C library calls, read-only relocations bound at start), for the build a
# package is made from (the package preset turns them on). Only the hardening flags are taken;
# optimisation and debug information stay the build type's. Fortified calls need an optimised
# build, and sanitizers replace them.
option(TABULIX_HARDENING "Build with Debian's hardening flags" OFF)
if(NOT TABULIX_HARDENING)
  return()
endif()
if(CMAKE_BUILD_TYPE STREQUAL "Debug" OR CMAKE_CXX_FLAGS MATCHES "-fsanitize")
  message(FATAL_ERROR "TABULIX_HARDENING needs an optimised build without sanitizers")
endif()
find_program(DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)

function(tabulix_buildflags kind out)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                          ${DPKG_BUILDFLAGS} --get ${kind}
                  OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(flags UNIX_COMMAND "${flags}")
  set(hardening "^(-D_FORTIFY_SOURCE|-fstack-protector|-fstack-clash|-fcf-protection")
  string(APPEND hardening "|-Wformat|-Werror=format-security|-Wl,-z,(relro|now))")
  list(FILTER flags INCLUDE REGEX "${hardening}")
  set(${out} ${flags} PARENT_SCOPE)
endfunction()

tabulix_buildflags(CPPFLAGS cppflags)
tabulix_buildflags(CXXFLAGS cxxflags)
tabulix_buildflags(LDFLAGS ldflags)
add_compile_options(${cppflags} ${cxxflags})
add_link_options(${ldflags})
string(JOIN " " shown ${cppflags} ${cxxflags} ${ldflags})
message(STATUS "Hardening: ${shown}")
