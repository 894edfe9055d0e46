# Windows binaries ship without their debug information: after the link, the
# DWARF sections of the file are copied to <file>.debug beside it and removed
# from the file itself, which keeps a .gnu_debuglink naming the debug file
# (gdb and the binutils look it up there).
function(velmora_split_debug target)
  set(_file "$<TARGET_FILE:${target}>")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND "${CMAKE_OBJCOPY}" --only-keep-debug "${_file}" "${_file}.debug"
    COMMAND "${CMAKE_OBJCOPY}" --strip-debug "--add-gnu-debuglink=${_file}.debug" "${_file}"
    COMMENT "Moving the debug information of ${target} to $<TARGET_FILE_NAME:${target}>.debug"
    VERBATIM)
endfunction()
