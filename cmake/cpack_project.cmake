# Read by cpack before it packs (CPACK_PROJECT_CONFIG_FILE), so that every
# way of packing (make deb, make win32, the tests, a plain `cpack`) gives the
# same bytes from the same source: every member of the .deb and the zip
# carries the time SOURCE_DATE_EPOCH names instead of the build time.
# A caller's SOURCE_DATE_EPOCH is kept. Otherwise it is the time of the last
# commit when the source is a git checkout of its own, else the date of the
# top entry of doc/changelog (a source tree unpacked from an archive).
# The zip stores local times, so the time zone is fixed too.

# The time of the last commit, when SRC is the top of a git checkout (not a
# folder inside some other repository), into OUT; empty otherwise.
function(bin2ram_commit_time src out)
  set(${out} "" PARENT_SCOPE)
  find_program(BIN2RAM_GIT git)
  if(NOT BIN2RAM_GIT)
    return()
  endif()
  execute_process(COMMAND ${BIN2RAM_GIT} -C ${src} rev-parse --show-toplevel
                  OUTPUT_VARIABLE top RESULT_VARIABLE rc OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  get_filename_component(src_real ${src} REALPATH)
  if(rc EQUAL 0)
    get_filename_component(top ${top} REALPATH)
  endif()
  if(NOT rc EQUAL 0 OR NOT top STREQUAL src_real)
    return()
  endif()
  execute_process(COMMAND ${BIN2RAM_GIT} -C ${src} log -1 --format=%ct
                  OUTPUT_VARIABLE time RESULT_VARIABLE rc OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(rc EQUAL 0 AND time MATCHES "^[0-9]+$")
    set(${out} ${time} PARENT_SCOPE)
  endif()
endfunction()

# Seconds since 1970 of the trailer line of the top entry of CHANGELOG
# (" -- NAME <MAIL>  Fri, 18 Dec 2026 12:00:00 +0000"), into OUT.
function(bin2ram_changelog_time changelog out)
  file(STRINGS ${changelog} trailers REGEX "^ -- ")
  list(GET trailers 0 trailer)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  if(NOT trailer MATCHES ">  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ([0-9]+):([0-9]+):([0-9]+) ([-+])([0-9][0-9])([0-9][0-9])$")
    message(FATAL_ERROR "bin2ram: no date in the top entry of ${changelog}: ${trailer}")
  endif()
  set(day ${CMAKE_MATCH_1})
  list(FIND months ${CMAKE_MATCH_2} month)
  set(year ${CMAKE_MATCH_3})
  # Days since 1970-01-01 of a proleptic Gregorian date, years counted from
  # March so that the leap day comes last.
  math(EXPR month "${month} + 1")
  if(month LESS_EQUAL 2)
    math(EXPR year "${year} - 1")
    math(EXPR shifted "${month} + 9")
  else()
    math(EXPR shifted "${month} - 3")
  endif()
  math(EXPR era "${year} / 400")
  math(EXPR yoe "${year} - ${era} * 400")
  math(EXPR doy "(153 * ${shifted} + 2) / 5 + ${day} - 1")
  math(EXPR days "${era} * 146097 + ${yoe} * 365 + ${yoe} / 4 - ${yoe} / 100 + ${doy} - 719468")
  math(EXPR time "${days} * 86400 + ${CMAKE_MATCH_4} * 3600 + ${CMAKE_MATCH_5} * 60 + ${CMAKE_MATCH_6}
                  - (${CMAKE_MATCH_7}1) * (${CMAKE_MATCH_8} * 3600 + ${CMAKE_MATCH_9} * 60)")
  set(${out} ${time} PARENT_SCOPE)
endfunction()

if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  bin2ram_commit_time(${CPACK_BIN2RAM_SOURCE_DIR} epoch)
  if(NOT epoch)
    bin2ram_changelog_time(${CPACK_BIN2RAM_SOURCE_DIR}/doc/changelog epoch)
  endif()
  set(ENV{SOURCE_DATE_EPOCH} ${epoch})
endif()
set(ENV{TZ} UTC0)
