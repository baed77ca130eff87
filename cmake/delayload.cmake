# Delay-import libraries: a system DLL that only a dialog, the printer, the update check or
# a download uses is loaded on its first call instead of at the program's start (each costs
# milliseconds under a compatibility layer). Made at configure time from the toolchain's own
# import library with every function it exports, so that a delay library replaces it
# whole; the helper (__delayLoadHelper2) comes with the mingw-w64 runtime.
#
# pn_delay_import(VAR name dll) sets VAR to the path of lib<name>_delay.a for <dll>.
function(pn_delay_import var name dll)
  set(out ${CMAKE_BINARY_DIR}/delayload/lib${name}_delay.a)
  if(NOT EXISTS ${out})
    find_program(PN_DLLTOOL NAMES ${PN_TRIPLET}-dlltool REQUIRED)
    find_program(PN_NM NAMES ${PN_TRIPLET}-nm REQUIRED)
    find_library(PN_IMPLIB_${name} NAMES lib${name}.a REQUIRED)
    execute_process(COMMAND ${PN_NM} ${PN_IMPLIB_${name}} OUTPUT_VARIABLE symbols
                    COMMAND_ERROR_IS_FATAL ANY)
    if(CMAKE_SYSTEM_PROCESSOR STREQUAL "i686")
      # stdcall names keep their "@n" in the library and lose it in the DLL (-k)
      string(REGEX MATCHALL "I __imp__[A-Za-z0-9_]+(@[0-9]+)?" imports "${symbols}")
      set(machine i386)
      set(kill -k)
      set(prefix "^I __imp__")
    else()
      string(REGEX MATCHALL "I __imp_[A-Za-z0-9_]+" imports "${symbols}")
      set(machine i386:x86-64)
      set(kill)
      set(prefix "^I __imp_")
    endif()
    list(REMOVE_DUPLICATES imports)
    set(def "LIBRARY ${dll}\nEXPORTS\n")
    foreach(import IN LISTS imports)
      string(REGEX REPLACE "${prefix}" "" export "${import}")
      string(APPEND def "  ${export}\n")
    endforeach()
    file(WRITE ${CMAKE_BINARY_DIR}/delayload/${name}.def "${def}")
    execute_process(COMMAND ${PN_DLLTOOL} -m ${machine} ${kill} -d ${name}.def -D ${dll}
                            -y ${out}
                    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/delayload COMMAND_ERROR_IS_FATAL ANY)
  endif()
  set(${var} ${out} PARENT_SCOPE)
endfunction()
