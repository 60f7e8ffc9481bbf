# plovan_add_resources(TARGET RCFILE [HEADERS...])
#
# Compiles the resource script RCFILE with plovan-rc and links the resource
# image into TARGET (a program, a shared library, or a resource-only
# library). Header files the script includes are found next to the script,
# in the directories of HEADERS and in TARGET's source directory; changes to
# any file the script reads rebuild the image.
#
# The image is the exported array "plovan_resources"; FindResource looks it
# up in the module itself. A program does not export its symbols by itself,
# so for executables this one symbol is exported explicitly.
function(plovan_add_resources target rcfile)
  get_filename_component(script "${rcfile}" ABSOLUTE)
  get_filename_component(script_dir "${script}" DIRECTORY)
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.cpp")
  set(include_args -I "${script_dir}" -I "${CMAKE_CURRENT_SOURCE_DIR}")
  set(header_paths)
  foreach(header ${ARGN})
    get_filename_component(header_path "${header}" ABSOLUTE)
    get_filename_component(header_dir "${header_path}" DIRECTORY)
    list(APPEND include_args -I "${header_dir}")
    list(APPEND header_paths "${header_path}")
  endforeach()
  add_custom_command(
    OUTPUT "${out}"
    COMMAND plovan-rc ${include_args} --depfile "${out}.d" -o "${out}" "${script}"
    DEPENDS plovan-rc "${script}" ${header_paths}
    DEPFILE "${out}.d"
    COMMENT "Compiling resources ${rcfile}"
    VERBATIM)
  target_sources(${target} PRIVATE "${out}")
  # Every module exports its own image under the one name (FindResource
  # takes the module's own), which AddressSanitizer's one-definition check
  # would report as a clash between a program and USER's image.
  # The image needs no test headers, and its own flags would not match them.
  set_source_files_properties("${out}" PROPERTIES COMPILE_OPTIONS "-fno-sanitize=address"
                              SKIP_PRECOMPILE_HEADERS ON)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    target_link_options(${target} PRIVATE "LINKER:--export-dynamic-symbol=plovan_resources")
  endif()
endfunction()
