# Runs every benchmark program once, one iteration per benchmark (ZUVO_BENCH_ONCE and
# --benchmark_min_time=0), so a benchmark that breaks fails the tests instead of rotting.
# A program fails the check when it exits non-zero, runs past TIMEOUT seconds or reports a
# benchmark that stopped with an error (SkipWithError leaves the exit code 0).
# SKIP, a regular expression, names benchmarks left out.
#   cmake -DPROGRAMS=<a;b;...> -DOUTPUT=<folder> [-DSKIP=<regex>] [-DTIMEOUT=<seconds>] -P RunOnce.cmake
if(NOT DEFINED TIMEOUT)
  set(TIMEOUT 240)
endif()
file(MAKE_DIRECTORY ${OUTPUT})
set(ENV{ZUVO_BENCH_ONCE} 1)
if(NOT DEFINED ENV{QT_QPA_PLATFORM})
  set(ENV{QT_QPA_PLATFORM} offscreen)
endif()

set(filter "")
if(SKIP)
  set(filter "--benchmark_filter=-(${SKIP})")
endif()

set(failed "")
foreach(program IN LISTS PROGRAMS)
  get_filename_component(name ${program} NAME)
  set(report ${OUTPUT}/${name}.json)
  file(REMOVE ${report})
  string(TIMESTAMP started "%s")
  execute_process(COMMAND ${program} --benchmark_min_time=0 ${filter} --benchmark_out=${report} --benchmark_out_format=json
                  TIMEOUT ${TIMEOUT}
                  RESULT_VARIABLE result
                  OUTPUT_VARIABLE output
                  ERROR_VARIABLE output)
  string(TIMESTAMP ended "%s")
  math(EXPR seconds "${ended} - ${started}")
  set(problem "")
  if(NOT result STREQUAL "0")
    set(problem "ended with ${result}")
  elseif(NOT EXISTS ${report})
    set(problem "wrote no report")
  else()
    file(READ ${report} json)
    string(REGEX MATCHALL "\"error_message\": \"[^\"]*\"" errors "${json}")
    if(errors)
      set(problem "stopped with ${errors}")
    elseif(NOT json MATCHES "\"iterations\": [1-9]")
      set(problem "ran no benchmark")
    endif()
  endif()
  if(problem)
    message("${name}: ${problem} (${seconds} s)\n${output}")
    list(APPEND failed ${name})
  else()
    message("${name}: ok (${seconds} s)")
  endif()
endforeach()

if(failed)
  message(FATAL_ERROR "benchmarks that failed: ${failed}")
endif()
