# Ostravo loads no web library: its requests run in the fetch program, which
# alone links libcurl and, through it, the TLS, Kerberos, LDAP and SSH
# libraries. Reads what each program loads, directly or not (ldd); the fetch
# program must show libcurl, or the check itself reads nothing.
#   cmake -DPROGRAM=<Ostravo> -DFETCH=<ostravo-fetch> -P WebLibraries.cmake
set(web_libraries "lib(curl|ssl|crypto|gnutls|gssapi_krb5|ldap|ssh2?)[.-]")

function(loaded_libraries program out)
  execute_process(COMMAND ldd "${program}" OUTPUT_VARIABLE text ERROR_VARIABLE error RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "ldd ${program} failed: ${error}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

loaded_libraries("${FETCH}" fetch_libraries)
if(NOT fetch_libraries MATCHES "libcurl")
  message(FATAL_ERROR "The fetch program shows no libcurl:\n${fetch_libraries}")
endif()

loaded_libraries("${PROGRAM}" program_libraries)
string(REGEX MATCHALL "[^\n]*${web_libraries}[^\n]*" found "${program_libraries}")
if(found)
  list(JOIN found "\n" found)
  message(FATAL_ERROR "${PROGRAM} loads web libraries:\n${found}")
endif()
message(STATUS "${PROGRAM} loads none of the web libraries")
