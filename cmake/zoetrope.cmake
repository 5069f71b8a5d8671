# zt_library(NAME DEPS... [PRIVATE DEPS...]): a static library of every .cpp in the calling folder
# and its subfolders (tools/ excepted: build-time programs; so is the folder's own main.cpp, the
# entry of the program built beside the library, and any subfolder with a CMakeLists.txt of its
# own, which is a library of its own). Sources are globbed so that adding a file needs no edit
# here. Dependencies are public unless listed after PRIVATE: a third-party library whose headers
# stay inside our .cpp files is private.
function(zt_library name)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  list(FILTER sources EXCLUDE REGEX "/tools/")
  list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
  zt_remove_nested_libraries(sources ${CMAKE_CURRENT_SOURCE_DIR})
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARGN})
  zt_check_headers(${name} ${CMAKE_CURRENT_SOURCE_DIR} ${name} ${ARGN})
endfunction()

# zt_remove_nested_libraries(LIST FOLDER): drops from LIST the files below subfolders of FOLDER
# that have a CMakeLists.txt of their own.
function(zt_remove_nested_libraries list folder)
  file(GLOB_RECURSE nested CONFIGURE_DEPENDS ${folder}/*/CMakeLists.txt)
  set(files ${${list}})
  foreach(nestedList ${nested})
    get_filename_component(nestedFolder ${nestedList} DIRECTORY)
    list(FILTER files EXCLUDE REGEX "^${nestedFolder}/")
  endforeach()
  set(${list} ${files} PARENT_SCOPE)
endfunction()

# zt_check_headers(NAME FOLDER DEPS...): with ZT_HEADER_CHECK, an object library NAME_headers of
# one generated source per header under FOLDER that includes that header alone, compiled with
# DEPS (the owner's own dependencies, private ones included): a header that does not include
# what it uses fails the build.
function(zt_check_headers name folder)
  if(NOT ZT_HEADER_CHECK)
    return()
  endif()
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${folder}/*.h)
  list(FILTER headers EXCLUDE REGEX "/tools/")
  zt_remove_nested_libraries(headers ${folder})
  if(NOT headers)
    return()
  endif()
  set(sources "")
  foreach(header ${headers})
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${header})
    string(MAKE_C_IDENTIFIER ${relative} stem)
    set(source ${PROJECT_BINARY_DIR}/header_check/${stem}.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "#include \"@relative@\"\n" @ONLY)
    list(APPEND sources ${source})
  endforeach()
  add_library(${name}_headers OBJECT ${sources})
  target_include_directories(${name}_headers PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(${name}_headers PRIVATE ${ARGN})
endfunction()

# zt_tests(NAME DEPS...): one test program of every *_test.cpp in the calling folder and its
# subfolders (display tests excepted), and its main.cpp, which names the modules the tests need
# started.
function(zt_tests name)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  list(FILTER sources EXCLUDE REGEX "_display_test\\.cpp$")
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources} ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
  target_link_libraries(${name} PRIVATE test_support ${ARGN} GTest::gtest GTest::gmock)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
  zt_check_headers(${name} ${CMAKE_CURRENT_SOURCE_DIR} test_support ${ARGN} GTest::gtest GTest::gmock)
endfunction()

# zt_display_tests(NAME DEPS...): the tests that need an X display, every *_display_test.cpp of
# the folder and its subfolders with display_main.cpp, as a program of their own whose tests
# carry the label "display". They run with the leak suppressions of the system libraries that
# showing windows loads (scripts/lsan-suppressions.txt).
function(zt_display_tests name)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_display_test.cpp)
  add_executable(${name} ${sources} ${CMAKE_CURRENT_SOURCE_DIR}/display_main.cpp)
  target_link_libraries(${name} PRIVATE test_support ${ARGN} GTest::gtest GTest::gmock)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120 LABELS display ENVIRONMENT
                       "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/scripts/lsan-suppressions.txt")
endfunction()

set(ZT_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/embed_file.cmake)

# zt_embed(TARGET NAME TYPE FILE): compiles FILE into the executable TARGET as the resource NAME
# of TYPE (a number, 10 for raw data, or a name), which host::FindResourceW finds ignoring case.
# Each file becomes a constant array generated at build time; the target's registry, rewritten
# by every call, lists them in a table that the lookup reads (nothing runs at start-up).
function(zt_embed target name type file)
  if(NOT name MATCHES "^[A-Za-z0-9_.-]+$" OR NOT type MATCHES "^[A-Za-z0-9_]+$")
    message(FATAL_ERROR "zt_embed: names and types are letters, digits, '_', '.' and '-': ${name} ${type}")
  endif()
  get_target_property(kind ${target} TYPE)
  if(NOT kind STREQUAL "EXECUTABLE")
    # In a static library the registry would never be linked in, and the lookup would find nothing.
    message(FATAL_ERROR "zt_embed: ${target} is not an executable")
  endif()
  get_filename_component(file ${file} ABSOLUTE)
  get_target_property(entries ${target} ZT_EMBEDDED)
  if(NOT entries)
    set(entries "")
  endif()
  list(LENGTH entries index)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/zt_embed/${target})
  set(data ${dir}/resource_${index}.cpp)
  add_custom_command(OUTPUT ${data}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${file} -DOUTPUT=${data} -DSYMBOL=zt_embedded_${index} -P ${ZT_EMBED_SCRIPT}
    DEPENDS ${file} ${ZT_EMBED_SCRIPT}
    COMMENT "Embedding ${name} in ${target}"
    VERBATIM)
  list(APPEND entries "${name}:${type}")
  set_property(TARGET ${target} PROPERTY ZT_EMBEDDED "${entries}")

  set(declarations "")
  set(rows "")
  set(i 0)
  foreach(entry IN LISTS entries)
    string(REPLACE ":" ";" parts ${entry})
    list(GET parts 0 entryName)
    list(GET parts 1 entryType)
    if(entryType MATCHES "^[0-9]+$")
      set(typeFields "${entryType}, nullptr")
    else()
      set(typeFields "0, u\"${entryType}\"")
    endif()
    string(APPEND declarations "extern const unsigned char zt_embedded_${i}[];\nextern const std::size_t zt_embedded_${i}_size;\n")
    string(APPEND rows "        {u\"${entryName}\", ${typeFields}, zt_embedded_${i}, &zt_embedded_${i}_size},\n")
    math(EXPR i "${i} + 1")
  endforeach()
  file(CONFIGURE OUTPUT ${dir}/registry.cpp @ONLY CONTENT
"// Generated by zt_embed: the files embedded in ${target}.
#include \"host/kernel/resources.h\"

@declarations@
namespace host {

const EmbeddedResource* embeddedResources(std::size_t& count) {
    static const EmbeddedResource table[] = {
@rows@    };
    count = sizeof(table) / sizeof(table[0]);
    return table;
}

} // namespace host
")
  if(index EQUAL 0)
    target_sources(${target} PRIVATE ${dir}/registry.cpp)
  endif()
  target_sources(${target} PRIVATE ${data})
endfunction()

# zt_embed_drawing_data(TARGET): the resources the drawing library reads, for a program that
# starts its modules (the placeholder pictures' built-in picture).
function(zt_embed_drawing_data target)
  zt_embed(${target} zt-placeholder 10 ${PROJECT_SOURCE_DIR}/data/placeholder/placeholder.png)
endfunction()
