# glot_compile_catalog: compiles XLIFF catalogs with `glot compile` as part
# of a consumer's build.
#
#   glot_compile_catalog(TARGET <target> CATALOGS <file.xlf>...
#                        [RAW] [DESTINATION <dir>] [OUTPUTS <variable>])
#
# Each catalog NAME.xlf becomes DESTINATION/NAME.gcat (NAME.raw.gcat with
# RAW), rebuilt when the catalog or the tool changes, and <target> depends
# on them. DESTINATION defaults to the current binary directory; relative
# catalog paths are taken from the current source directory. OUTPUTS names
# a variable that receives the compiled files' paths.
#
# The tool is GLOT_EXECUTABLE when set (the package sets it to its
# installed glot), else the glot_tool target of a build that includes
# glot itself.
include_guard(GLOBAL)

function(glot_compile_catalog)
  cmake_parse_arguments(PARSE_ARGV 0 ARG "RAW" "TARGET;DESTINATION;OUTPUTS" "CATALOGS")
  if(NOT ARG_TARGET OR NOT TARGET ${ARG_TARGET})
    message(FATAL_ERROR "glot_compile_catalog: TARGET must name an existing target")
  endif()
  if(NOT ARG_CATALOGS)
    message(FATAL_ERROR "glot_compile_catalog: no CATALOGS given")
  endif()
  if(GLOT_EXECUTABLE)
    set(tool ${GLOT_EXECUTABLE})
    set(tool_dep ${GLOT_EXECUTABLE})
  elseif(TARGET glot_tool)
    set(tool $<TARGET_FILE:glot_tool>)
    set(tool_dep glot_tool)
  else()
    message(FATAL_ERROR "glot_compile_catalog: no glot tool (set GLOT_EXECUTABLE)")
  endif()
  if(NOT ARG_DESTINATION)
    set(ARG_DESTINATION ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  set(mode)
  set(suffix .gcat)
  if(ARG_RAW)
    set(mode --raw)
    set(suffix .raw.gcat)
  endif()

  set(outputs)
  foreach(catalog IN LISTS ARG_CATALOGS)
    get_filename_component(source ${catalog} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    get_filename_component(name ${catalog} NAME_WE)
    set(output ${ARG_DESTINATION}/${name}${suffix})
    add_custom_command(OUTPUT ${output}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${ARG_DESTINATION}
      COMMAND ${tool} compile ${mode} -o ${output} ${source}
      DEPENDS ${source} ${tool_dep}
      COMMENT "Compiling catalog ${name}${suffix}"
      VERBATIM)
    list(APPEND outputs ${output})
  endforeach()

  # One custom target per call, so a target may compile several sets.
  get_property(calls GLOBAL PROPERTY GLOT_COMPILE_CALLS)
  if(NOT calls)
    set(calls 0)
  endif()
  math(EXPR calls "${calls} + 1")
  set_property(GLOBAL PROPERTY GLOT_COMPILE_CALLS ${calls})
  string(MAKE_C_IDENTIFIER "${ARG_TARGET}_glot_catalogs_${calls}" custom)
  add_custom_target(${custom} DEPENDS ${outputs})
  add_dependencies(${ARG_TARGET} ${custom})
  if(ARG_OUTPUTS)
    set(${ARG_OUTPUTS} ${outputs} PARENT_SCOPE)
  endif()
endfunction()
