# Run by CPack after it has installed the files into its staging directory,
# before it packs them (CPACK_PRE_BUILD_SCRIPTS). Shapes the tree for the
# package's system:
#  - DEB: manual pages compressed with gzip -9n, the copyright file and the
#    compressed changelog in /usr/share/doc/ztools, as Debian's policy has it;
#  - CPACK_ZTOOLS_LAYOUT "dos" (the Windows ZIP): the programs at the top, the
#    manuals written for Windows (packaging/windows), README.TXT and
#    LICENSE.TXT, all UTF-8 with a byte-order mark and CR LF line ends, which
#    Notepad shows right.
# Other generators get the installed tree unchanged.

set(root "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(packaging "${CPACK_ZTOOLS_SOURCE_DIR}/packaging")

# gzip -9n: no name and no time stamp in the header, so the bytes depend
# on the content alone.
function(gzip_into source target)
  execute_process(COMMAND gzip -9nc "${source}" OUTPUT_FILE "${target}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip ${source}: ${status}")
  endif()
  file(CHMOD "${target}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endfunction()

# UTF-8 text with LF line ends into UTF-8 with a byte-order mark and CR LF.
function(windows_text_file source target)
  file(READ "${source}" text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  string(ASCII 239 187 191 bom)
  file(WRITE "${target}" "${bom}${text}")
endfunction()

function(debian_tree)
  set(version "${CPACK_PACKAGE_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}")
  file(STRINGS "${packaging}/debian/changelog" first LIMIT_COUNT 1)
  if(NOT first MATCHES "^ztools \\(${version}\\) ")
    message(FATAL_ERROR "packaging/debian/changelog starts with \"${first}\", not version ${version}")
  endif()
  file(GLOB pages "${root}/share/man/man*/*.[1-9]")
  foreach(page IN LISTS pages)
    gzip_into("${page}" "${page}.gz")
    file(REMOVE "${page}")
  endforeach()
  set(doc "${root}/share/doc/${CPACK_PACKAGE_NAME}")
  file(MAKE_DIRECTORY "${doc}")
  file(COPY "${packaging}/debian/copyright" DESTINATION "${doc}"
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  gzip_into("${packaging}/debian/changelog" "${doc}/changelog.Debian.gz")
endfunction()

function(dos_tree)
  file(GLOB programs "${root}/bin/*")
  foreach(program IN LISTS programs)
    get_filename_component(name "${program}" NAME)
    string(TOUPPER "${name}" name)
    file(RENAME "${program}" "${root}/${name}")
  endforeach()
  # The Linux manual pages speak of /bin/sh and execute bits: Windows has manuals of its own.
  foreach(name IN ITEMS ztag zlist zindent)
    string(TOUPPER "${name}" shown)
    windows_text_file("${packaging}/windows/${name}.txt" "${root}/${shown}.TXT")
  endforeach()
  file(REMOVE_RECURSE "${root}/bin" "${root}/share")
  windows_text_file("${packaging}/windows/readme.txt" "${root}/README.TXT")
  windows_text_file("${CPACK_ZTOOLS_SOURCE_DIR}/LICENSE" "${root}/LICENSE.TXT")
endfunction()

if(CPACK_ZTOOLS_LAYOUT STREQUAL "dos")
  dos_tree()
elseif(CPACK_GENERATOR STREQUAL "DEB")
  debian_tree()
endif()
