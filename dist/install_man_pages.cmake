# SPDX-FileCopyrightText: The Torvane 2022 developers
# SPDX-License-Identifier: MIT

# Install step: the manual pages, filled in with the version and the installed data folder.
set(TORVANE_INSTALLED_DATA "${CMAKE_INSTALL_PREFIX}/share/games/torvane")
set(man_dir "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/man/man6")
foreach(page torvane torvane-level)
  message(STATUS "Installing: ${man_dir}/${page}.6")
  configure_file("${TORVANE_PAGE_SOURCES}/${page}.6.in" "${man_dir}/${page}.6" @ONLY)
endforeach()
