# Builds the consumer program the way another project would use AnsiXml, and
# runs it. CTest runs it in one of four ways:
#
#   cmake -DHOW=find_package     -DPREFIX=DIR -DLIBDIR=lib ...   -P BuildConsumer.cmake
#   cmake -DHOW=pkg-config       -DPREFIX=DIR -DLIBDIR=lib ...   -P BuildConsumer.cmake
#   cmake -DHOW=add_subdirectory -DLIBRARY_SOURCE_DIR=DIR ...    -P BuildConsumer.cmake
#   cmake -DHOW=shared           -DLIBRARY_SOURCE_DIR=DIR -DSHARED_LIBRARY_NAME=libAnsiXml.so ... -P BuildConsumer.cmake
#
# find_package and pkg-config use the library installed in PREFIX; shared
# builds the library alone as a shared library, installs it and then builds
# the consumer both ways against it. Every way also takes -DBUILD_DIR=DIR (a
# folder of its own), -DGENERATOR=..., -DCXX=... (the compiler) and -DJOBS=N.
cmake_minimum_required(VERSION 3.25)

set(consumer_source_dir ${CMAKE_CURRENT_LIST_DIR})

# Runs a command; stops with its output when it fails.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    string(REPLACE ";" " " command "${ARGN}")
    message(FATAL_ERROR "failed (${result}): ${command}\n${output}")
  endif()
endfunction()

# Configures and builds a CMake project in binary_dir, with the given cache settings.
function(build_project source_dir binary_dir)
  run(${CMAKE_COMMAND} -S ${source_dir} -B ${binary_dir} -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${CXX} ${ARGN})
  run(${CMAKE_COMMAND} --build ${binary_dir} --parallel ${JOBS})
endfunction()

# Runs the built consumer: it checks the library and exits with 0.
function(run_consumer program)
  run(${program})
  message(STATUS "${program}: ok")
endfunction()

# The consumer through find_package(AnsiXml) of the library installed in prefix.
function(through_find_package prefix binary_dir)
  build_project(${consumer_source_dir} ${binary_dir} -DCMAKE_PREFIX_PATH=${prefix})
  run_consumer(${binary_dir}/consumer)
endfunction()

# The consumer compiled by hand with the flags that pkg-config gives for the
# library installed in prefix (the run path too, for a shared library).
function(through_pkg_config prefix libdir binary_dir)
  find_program(PKG_CONFIG NAMES pkg-config pkgconf REQUIRED)
  set(ENV{PKG_CONFIG_PATH} ${prefix}/${libdir}/pkgconfig)
  execute_process(COMMAND ${PKG_CONFIG} --cflags --libs AnsiXml
    RESULT_VARIABLE result OUTPUT_VARIABLE flags ERROR_VARIABLE error OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "pkg-config finds no AnsiXml in ${prefix}/${libdir}/pkgconfig: ${error}")
  endif()
  execute_process(COMMAND ${PKG_CONFIG} --variable=libdir AnsiXml
    OUTPUT_VARIABLE pc_libdir OUTPUT_STRIP_TRAILING_WHITESPACE)
  message(STATUS "pkg-config --cflags --libs AnsiXml: ${flags}")
  separate_arguments(flags UNIX_COMMAND "${flags}")
  file(MAKE_DIRECTORY ${binary_dir})
  run(${CXX} -std=c++20 ${consumer_source_dir}/Consumer.cpp ${flags} -Wl,-rpath,${pc_libdir}
    -o ${binary_dir}/consumer)
  run_consumer(${binary_dir}/consumer)
endfunction()

# Checks that the shared library exports the type information of every
# polymorphic class of the public headers (one with a base or a virtual
# function): without it a consumer's catch or dynamic_cast may miss the
# library's objects on platforms that compare type information by address.
function(check_exported_type_information library include_dir)
  find_program(NM NAMES nm REQUIRED)
  execute_process(COMMAND ${NM} -D -C --defined-only ${library} OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
  file(GLOB headers ${include_dir}/AnsiXml/*.h)
  set(missing "")
  foreach(header IN LISTS headers)
    file(STRINGS ${header} lines)
    set(class "")
    foreach(line IN LISTS lines)
      if(line MATCHES "^class (ANSIXML_EXPORT )?([A-Za-z0-9_]+)( : |.*[{]$)")
        set(class ${CMAKE_MATCH_2})
        set(polymorphic OFF)
        if(line MATCHES " : ")
          set(polymorphic ON)
        endif()
      elseif(class AND line MATCHES "virtual ")
        set(polymorphic ON)
      elseif(class AND line MATCHES "^};")
        if(polymorphic AND NOT symbols MATCHES "typeinfo for AnsiXml::${class}\n")
          list(APPEND missing ${class})
        endif()
        set(class "")
      endif()
    endforeach()
  endforeach()
  if(missing)
    string(JOIN ", " missing ${missing})
    message(FATAL_ERROR "the shared library hides the type information of ${missing}: mark them ANSIXML_EXPORT")
  endif()
  message(STATUS "${library}: exports the type information of the public classes")
endfunction()

foreach(required IN ITEMS HOW BUILD_DIR GENERATOR CXX)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "BuildConsumer.cmake needs -D${required}=...")
  endif()
endforeach()
if(NOT JOBS)
  set(JOBS 2)
endif()

if(HOW STREQUAL "find_package")
  through_find_package(${PREFIX} ${BUILD_DIR})
elseif(HOW STREQUAL "pkg-config")
  through_pkg_config(${PREFIX} ${LIBDIR} ${BUILD_DIR})
elseif(HOW STREQUAL "add_subdirectory")
  build_project(${consumer_source_dir} ${BUILD_DIR} -DANSIXML_SOURCE_DIR=${LIBRARY_SOURCE_DIR})
  run_consumer(${BUILD_DIR}/consumer)
elseif(HOW STREQUAL "shared")
  # The library on its own, as a distribution would build it.
  file(REMOVE_RECURSE ${BUILD_DIR}/prefix)
  build_project(${LIBRARY_SOURCE_DIR} ${BUILD_DIR}/library -DBUILD_SHARED_LIBS=ON -DCMAKE_INSTALL_LIBDIR=lib)
  run(${CMAKE_COMMAND} --install ${BUILD_DIR}/library --prefix ${BUILD_DIR}/prefix)
  file(GLOB shared_library ${BUILD_DIR}/prefix/lib/${SHARED_LIBRARY_NAME}*)
  if(NOT shared_library)
    message(FATAL_ERROR "no shared library installed in ${BUILD_DIR}/prefix/lib")
  endif()
  check_exported_type_information(${BUILD_DIR}/prefix/lib/${SHARED_LIBRARY_NAME} ${BUILD_DIR}/prefix/include)
  through_find_package(${BUILD_DIR}/prefix ${BUILD_DIR}/find_package)
  through_pkg_config(${BUILD_DIR}/prefix lib ${BUILD_DIR}/pkg-config)
else()
  message(FATAL_ERROR "BuildConsumer.cmake: HOW is find_package, pkg-config, add_subdirectory or shared, not ${HOW}")
endif()
