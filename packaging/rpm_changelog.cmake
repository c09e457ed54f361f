# The RPM changelog, written from the Debian one so that the release notes are kept in one place.
#
#   orvane-republique (0.2.1) stable; urgency=medium        * Tue Dec 15 2026 Name <mail> - 0.2.1-1
#                                                    ->     - First line of an item,
#     * First line of an item,                                continued.
#       continued.
#
#    -- Name <mail>  Tue, 15 Dec 2026 12:00:00 +0000
function(orvane_rpm_changelog debian_changelog release output)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${debian_changelog})
  file(READ ${debian_changelog} text)
  # Lines become list items: a semicolon of the text must not split one.
  string(REPLACE ";" "<semicolon>" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(result "")
  set(version "")
  set(items "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[a-z0-9][a-z0-9.+-]* \\(([^)]+)\\)")
      set(version ${CMAKE_MATCH_1})
    elseif(line MATCHES "^  \\* (.*)$")
      string(APPEND items "- ${CMAKE_MATCH_1}\n")
    elseif(line MATCHES "^    +(.*)$")
      string(APPEND items "  ${CMAKE_MATCH_1}\n")
    elseif(line MATCHES "^ -- (.*[^ ])  ([A-Z][a-z][a-z]), ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ")
      if(version STREQUAL "" OR items STREQUAL "")
        message(FATAL_ERROR "${debian_changelog}: an entry without a version or items "
                            "ends at: ${line}")
      endif()
      set(day ${CMAKE_MATCH_3})
      if(day LESS 10)
        set(day "0${day}")
      endif()
      string(APPEND result "* ${CMAKE_MATCH_2} ${CMAKE_MATCH_4} ${day} ${CMAKE_MATCH_5} "
                           "${CMAKE_MATCH_1} - ${version}-${release}\n${items}\n")
      set(version "")
      set(items "")
    elseif(NOT line MATCHES "^ *$")
      message(FATAL_ERROR "${debian_changelog}: a line the RPM changelog cannot carry: ${line}")
    endif()
  endforeach()
  if(result STREQUAL "" OR NOT items STREQUAL "")
    message(FATAL_ERROR "${debian_changelog}: no complete entry")
  endif()
  string(REPLACE "<semicolon>" ";" result "${result}")
  # rpmbuild expands macros in the changelog; a percent sign of the text stays one.
  string(REPLACE "%" "%%" result "${result}")
  file(WRITE ${output} "${result}")
endfunction()
