# Install-time step: the installed program opens each shared dictionary named in
# LEXIMO_DICTIONARIES by its full path, which builds its index and those of its chain in the
# shared directory. The environment is cleared of everything that would point it elsewhere.
set(prefix "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
foreach(dic IN LISTS LEXIMO_DICTIONARIES)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=LEXIMOCFG --unset=DICPATH --unset=FILECODE --unset=XDG_DATA_HOME
            HOME=/nonexistent "${prefix}/bin/leximo" "${prefix}/share/leximo/${dic}" /dev/null -q
    RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "building the index of ${prefix}/share/leximo/${dic} failed (status ${status})")
  endif()
  message(STATUS "Index built: ${prefix}/share/leximo/${dic}")
endforeach()
