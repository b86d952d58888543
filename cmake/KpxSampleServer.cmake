# The sample server. A build without a production server host gets a certificate authority made for
# this machine, kept in the build folder (never in the sources) and added to the build's certificate
# bundle, so that scripts/run.sh can serve a sample project on 127.0.0.1 and point the application at
# it. A build configured with a real host gets neither the authority nor the sample server.
if(KPX_SERVER_HOST STREQUAL KPX_DEFAULT_SERVER_HOST)
    set(KPX_SAMPLE_SERVER ON CACHE INTERNAL "The build serves a sample project from run.sh")
    set(KPX_SAMPLE_AUTHORITY ${CMAKE_BINARY_DIR}/sample-server/authority CACHE INTERNAL
        "Folder of the sample server's certificate authority")
    execute_process(
        COMMAND ${KPX_PYTHON} ${CMAKE_SOURCE_DIR}/tests/server/sample_project.py
                authority ${KPX_SAMPLE_AUTHORITY}
        RESULT_VARIABLE _rc ERROR_VARIABLE _err)
    if(NOT _rc EQUAL 0)
        message(FATAL_ERROR "The sample server's certificate authority could not be made: ${_err}")
    endif()
else()
    set(KPX_SAMPLE_SERVER OFF CACHE INTERNAL "The build serves a sample project from run.sh")
    unset(KPX_SAMPLE_AUTHORITY CACHE)
endif()
