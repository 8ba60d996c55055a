# Run by CPack after it has installed the files into its staging directory,
# before it packs them (CPACK_PRE_BUILD_SCRIPTS). Shapes the tree for the
# package's system:
#  - DEB: manual pages compressed with gzip -9n, the copyright file and the
#    compressed changelog in /usr/share/doc/ztools, as Debian's policy has it;
#  - CPACK_ZTOOLS_LAYOUT "dos" (the Windows ZIP): the programs at the top, the
#    manual pages as plain text and README.TXT and LICENSE.TXT, all in code
#    page 437 with CR LF line ends.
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

# UTF-8 text with LF line ends into code page 437 with CR LF; iconv fails on
# a character that the code page cannot spell.
function(dos_text_file source target)
  file(READ "${source}" text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE "${target}.utf8" "${text}")
  execute_process(COMMAND iconv -f UTF-8 -t CP437 "${target}.utf8" OUTPUT_FILE "${target}"
                  RESULT_VARIABLE status ERROR_VARIABLE errors)
  file(REMOVE "${target}.utf8")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "iconv ${source}: ${errors}")
  endif()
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
  file(GLOB pages "${root}/share/man/man1/*.1")
  foreach(page IN LISTS pages)
    get_filename_component(name "${page}" NAME_WE)
    string(TOUPPER "${name}" name)
    # Plain text: no overstriking for bold or underline, no hyphenation; a
    # character that groff cannot render is a warning, taken as an error.
    execute_process(COMMAND groff -man -Tlatin1 -P-cbu -rHY=0 "${page}"
                    COMMAND iconv -f LATIN1 -t UTF-8
                    OUTPUT_FILE "${root}/${name}.utf8" RESULTS_VARIABLE status ERROR_VARIABLE errors)
    if(NOT status STREQUAL "0;0" OR errors)
      message(FATAL_ERROR "groff ${page}: ${status} ${errors}")
    endif()
    dos_text_file("${root}/${name}.utf8" "${root}/${name}.TXT")
    file(REMOVE "${root}/${name}.utf8")
  endforeach()
  file(REMOVE_RECURSE "${root}/bin" "${root}/share")
  dos_text_file("${packaging}/windows/readme.txt" "${root}/README.TXT")
  dos_text_file("${CPACK_ZTOOLS_SOURCE_DIR}/LICENSE" "${root}/LICENSE.TXT")
endfunction()

if(CPACK_ZTOOLS_LAYOUT STREQUAL "dos")
  dos_tree()
elseif(CPACK_GENERATOR STREQUAL "DEB")
  debian_tree()
endif()
