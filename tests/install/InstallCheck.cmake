# Installs the build into a temporary prefix, checks what the install put there, and starts the
# first-start check from the installed bin folder. Arguments: BUILD_DIR, WORK_DIR, CHECK (the check
# program), BINDIR and DATADIR (the install folders, relative to the prefix).
string(RANDOM LENGTH 10 _tag)
set(prefix "${WORK_DIR}/install-${_tag}")
file(REMOVE_RECURSE "${prefix}")

execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed:\n${output}")
endif()

foreach(file
    "${BINDIR}/ulmar"
    "${DATADIR}/applications/ulmar.desktop"
    "${DATADIR}/icons/hicolor/128x128/apps/ulmar.png"
    "${DATADIR}/ulmar/sample/settings.reg"
    "${DATADIR}/ulmar/sample/config/symbols.txt")
  if(NOT EXISTS "${prefix}/${file}")
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
file(READ "${prefix}/${DATADIR}/applications/ulmar.desktop" entry)
if(NOT entry MATCHES "\nExec=ulmar" OR NOT entry MATCHES "\nIcon=ulmar")
  message(FATAL_ERROR "the desktop entry does not start the program with its icon:\n${entry}")
endif()

get_filename_component(check_name "${CHECK}" NAME)
file(COPY "${CHECK}" DESTINATION "${prefix}/${BINDIR}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E env QT_QPA_PLATFORM=offscreen
                        "ULMAR_INSTALLED_SAMPLE=${prefix}/${DATADIR}/ulmar/sample"
                        "${prefix}/${BINDIR}/${check_name}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
file(REMOVE_RECURSE "${prefix}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the installed program's first start failed:\n${output}")
endif()
