# The build identity: a header that a build step writes at every build (see
# write_build_identity.cmake) and engine/build_identity.cpp includes.
#
#   kivra_add_build_identity(TARGET)   TARGET compiles engine/build_identity.cpp

find_package(Git QUIET)
set(KIVRA_BUILD_IDENTITY_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/write_build_identity.cmake)
get_filename_component(KIVRA_SOURCE_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)

function(kivra_add_build_identity target)
  set(dir ${CMAKE_BINARY_DIR}/generated)
  set(header ${dir}/build_identity_values.h)
  # The flags every file of the project is compiled with: those of the build
  # type and those the top folder adds to every target (rounding, sanitizers).
  string(TOUPPER "${CMAKE_BUILD_TYPE}" type)
  get_directory_property(options DIRECTORY ${PROJECT_SOURCE_DIR} COMPILE_OPTIONS)
  list(JOIN options " " options)
  set(flags "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${type}} ${options}")
  add_custom_target(${target}_build_identity
    COMMAND ${CMAKE_COMMAND}
            -DSOURCE_DIR=${KIVRA_SOURCE_ROOT} -DOUTPUT=${header}
            -DVERSION=${PROJECT_VERSION}
            "-DCOMPILER=${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER_VERSION}"
            -DBUILD_TYPE=${CMAKE_BUILD_TYPE} "-DFLAGS=${flags}"
            -DGIT_EXECUTABLE=${GIT_EXECUTABLE}
            -P ${KIVRA_BUILD_IDENTITY_SCRIPT}
    BYPRODUCTS ${header}
    VERBATIM)
  add_dependencies(${target} ${target}_build_identity)
  target_include_directories(${target} PRIVATE ${dir})
endfunction()
