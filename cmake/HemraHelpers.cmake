# hemra_sources(VAR dir...): the C++ sources, headers and forms of the given folders.
function(hemra_sources out)
  set(files)
  foreach(dir IN LISTS ARGN)
    file(GLOB found CONFIGURE_DEPENDS
      ${dir}/*.cpp ${dir}/*.h ${dir}/*.ui ${dir}/*.qrc)
    list(APPEND files ${found})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# hemra_version_block(target "a.b.c.d" "Description"): embeds the version block that
# CVersion reads back, in an ELF section of its own.
function(hemra_version_block target version description)
  string(REPLACE "." ";" parts ${version})
  list(GET parts 0 V1)
  list(GET parts 1 V2)
  list(GET parts 2 V3)
  list(GET parts 3 V4)
  set(VERSION_DESCRIPTION "${description}")
  set(VERSION_NAME "${target}")
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_version_block.c)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version_block.c.in ${out} @ONLY)
  target_sources(${target} PRIVATE ${out})
endfunction()
