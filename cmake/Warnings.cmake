# zuvo_refuses_warnings(<out> <reason out>): whether this build refuses compiler warnings
# (-Werror), from ZUVO_WERROR: ON or OFF as given; AUTO refuses them in the builds CI makes and
# the project is kept warning-free in: GCC's Debug build without optimisation and its Release
# build at -O3 (CMake's default Release flags). <reason out> says why, for the configure log.
function(zuvo_refuses_warnings out reason_out)
  string(TOUPPER "${ZUVO_WERROR}" choice)
  if(choice STREQUAL "AUTO" OR choice STREQUAL "")
    string(TOUPPER "${CMAKE_BUILD_TYPE}" config)
    # The optimisation level is the last -O option the compiler gets (none: -O0).
    set(level "-O0")
    string(REGEX MATCHALL "(^| )-O[^ ]*" levels "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${config}}")
    if(levels)
      list(GET levels -1 level)
      string(STRIP "${level}" level)
    endif()
    set(result OFF)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      set(why "ZUVO_WERROR=AUTO, compiler ${CMAKE_CXX_COMPILER_ID}: only GCC's builds refuse warnings")
    elseif(config STREQUAL "DEBUG" AND level STREQUAL "-O0")
      set(result ON)
      set(why "ZUVO_WERROR=AUTO, GCC Debug without optimisation")
    elseif(config STREQUAL "RELEASE" AND level STREQUAL "-O3")
      set(result ON)
      set(why "ZUVO_WERROR=AUTO, GCC Release at -O3")
    else()
      set(why "ZUVO_WERROR=AUTO, build type '${CMAKE_BUILD_TYPE}' at ${level}: only GCC's Debug build and its Release build at -O3 refuse warnings; -DZUVO_WERROR=ON refuses them here too")
    endif()
  elseif(ZUVO_WERROR)
    set(result ON)
    set(why "ZUVO_WERROR=${ZUVO_WERROR}")
  else()
    set(result OFF)
    set(why "ZUVO_WERROR=${ZUVO_WERROR}")
  endif()
  set(${out} ${result} PARENT_SCOPE)
  set(${reason_out} "${why}" PARENT_SCOPE)
endfunction()

# Sources an optimisation level other than CI's has found a warning in: each is compiled at that
# level with GCC, the project's warning options and its library's flags, warnings refused, so
# that the mend stays (no CI build compiles at those levels). Entries: <level>:<library>:<source
# under the top folder>.
set(ZUVO_OTHER_LEVEL_SOURCES
    "-O2:zuvo_formula:src/formula/IndexExport.cpp")

function(zuvo_other_level_warning_tests)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    return()
  endif()
  set(dir ${CMAKE_BINARY_DIR}/warning-checks)
  foreach(entry IN LISTS ZUVO_OTHER_LEVEL_SOURCES)
    string(REPLACE ":" ";" parts "${entry}")
    list(GET parts 0 level)
    list(GET parts 1 library)
    list(GET parts 2 source)
    if(NOT TARGET ${library})
      continue()
    endif()
    get_filename_component(name ${source} NAME_WE)
    string(REPLACE "-" "" tag "${level}")
    set(includes "$<TARGET_PROPERTY:${library},INCLUDE_DIRECTORIES>")
    set(definitions "$<TARGET_PROPERTY:${library},COMPILE_DEFINITIONS>")
    string(REPLACE ";" "\n" options "${ZUVO_WARNING_OPTIONS}")
    set(flags ${dir}/${name}${tag}.rsp)
    file(GENERATE OUTPUT ${flags} CONTENT
         "-std=c++20\n${level}\n${options}\n-Werror\n$<$<BOOL:${includes}>:-I$<JOIN:${includes},\n-I>>\n$<$<BOOL:${definitions}>:-D$<JOIN:${definitions},\n-D>>\n")
    add_test(NAME Warnings.${name}.WarningFreeAt${tag}
             COMMAND ${CMAKE_CXX_COMPILER} @${flags} -c ${PROJECT_SOURCE_DIR}/${source} -o ${dir}/${name}${tag}.o)
  endforeach()
endfunction()
