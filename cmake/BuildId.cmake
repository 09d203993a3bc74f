# Writes OUT (a header defining SWAYSHOT_BUILD_ID) from the source tree's commit, with a hash of
# its uncommitted changes when there are any; rewritten only when the id changes, so a build
# with nothing new recompiles nothing. The id names the source, not the machine: a build for
# x86-64 and one for ARM64 of the same tree share it, and so accept each other's replays.
execute_process(COMMAND git -C ${SRC} rev-parse --short=12 HEAD OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE failed ERROR_QUIET)
if(failed OR commit STREQUAL "")
  set(id "unversioned")
else()
  execute_process(COMMAND git -C ${SRC} diff HEAD -- . ":(exclude)build" OUTPUT_VARIABLE changes ERROR_QUIET)
  if(changes STREQUAL "")
    set(id "${commit}")
  else()
    string(SHA1 changesHash "${changes}")
    string(SUBSTRING "${changesHash}" 0 8 changesHash)
    set(id "${commit}+${changesHash}")
  endif()
endif()
set(text "#pragma once\n#define SWAYSHOT_BUILD_ID \"${id}\"\n")
if(EXISTS ${OUT})
  file(READ ${OUT} old)
endif()
if(NOT old STREQUAL text)
  file(WRITE ${OUT} "${text}")
endif()
