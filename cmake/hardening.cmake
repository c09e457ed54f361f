# The hardening every distribution applies to what it ships, for the builds we ship: stack
# protector, fortified libc calls, stack-clash and control-flow protection, full RELRO with
# immediate binding, PIE. The flags come from dpkg-buildflags under hardening=+all, so they follow
# Debian's own choice rather than a list kept here. The sanitizer and fuzz builds keep theirs.

option(ORVANE_HARDENING "Build with the distribution's hardening flags (dpkg-buildflags)" OFF)
if(NOT ORVANE_HARDENING)
  return()
endif()

# _FORTIFY_SOURCE only works with optimisation; without it the compiler warns, and -Werror fails.
if(CMAKE_BUILD_TYPE STREQUAL "" OR CMAKE_BUILD_TYPE STREQUAL "Debug")
  message(FATAL_ERROR "ORVANE_HARDENING needs an optimised build type (Release, RelWithDebInfo, "
                      "MinSizeRel): _FORTIFY_SOURCE has no effect without optimisation")
endif()

find_program(ORVANE_DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT ORVANE_DPKG_BUILDFLAGS)
  message(WARNING "ORVANE_HARDENING is on but dpkg-buildflags is missing: building without the "
                  "distribution's hardening flags (Debian's dpkg-dev provides it)")
  return()
endif()

# The build type chooses the optimisation and the package is stripped, so dpkg's -g -O2 go; the
# reproducibility path maps go too: they name the source folder, which would make every clone's
# compile commands differ and defeat the shared compiler cache.
set(dpkg_env
    "DEB_BUILD_MAINT_OPTIONS=hardening=+all reproducible=-fixfilepath,-fixdebugpath"
    "DEB_CFLAGS_MAINT_STRIP=-g -O2" "DEB_CXXFLAGS_MAINT_STRIP=-g -O2")
foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${dpkg_env}
                          ${ORVANE_DPKG_BUILDFLAGS} --get ${kind}
                  OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
                  COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(flags_${kind} UNIX_COMMAND "${flags}")
endforeach()

# dpkg learnt stack-clash and control-flow protection in 1.22 (Debian 13); an older dpkg lacks
# the two features, and for it we add what a newer one gives for hardening=+all.
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${dpkg_env} ${ORVANE_DPKG_BUILDFLAGS}
                        --query-features hardening
                OUTPUT_VARIABLE features COMMAND_ERROR_IS_FATAL ANY)
include(CheckCXXCompilerFlag)
foreach(pair "stackclash;-fstack-clash-protection" "branch;-fcf-protection")
  list(GET pair 0 feature)
  list(GET pair 1 flag)
  if(NOT features MATCHES "Feature: ${feature}\n" AND NOT flag IN_LIST flags_CXXFLAGS)
    check_cxx_compiler_flag(${flag} ORVANE_COMPILER_HAS_${feature})
    if(ORVANE_COMPILER_HAS_${feature})
      list(APPEND flags_CXXFLAGS ${flag})
    endif()
  endif()
endforeach()

add_compile_options(${flags_CPPFLAGS} ${flags_CXXFLAGS})
add_link_options(${flags_LDFLAGS})
list(JOIN flags_CPPFLAGS " " shown_cpp)
list(JOIN flags_CXXFLAGS " " shown_cxx)
list(JOIN flags_LDFLAGS " " shown_ld)
message(STATUS "Hardening flags: ${shown_cpp} ${shown_cxx}; linker: ${shown_ld}")
