# SPDX-FileCopyrightText: The Torvane 2022 developers
# SPDX-License-Identifier: MIT

# Packaging step, after the install into the staging folder: Debian wants manual pages and the
# changelog compressed with gzip -9n (no name or time stamp, so the package is reproducible).
file(GLOB_RECURSE docs "${CPACK_TEMPORARY_DIRECTORY}/*/share/man/man6/*.6"
     "${CPACK_TEMPORARY_DIRECTORY}/*/share/doc/torvane/changelog")
foreach(doc ${docs})
  execute_process(COMMAND gzip -9nf "${doc}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip ${doc} failed")
  endif()
endforeach()
