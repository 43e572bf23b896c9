# Strict warnings for the product's own sources. The framework's module
# sources, compiled into the same library, keep their own flags.
set(QUILLFERN_WARNING_FLAGS
  -Wall -Wextra -Wpedantic -Wshadow -Wsign-conversion -Wsign-compare -Wunreachable-code
  -Wcast-align -Wswitch-enum -Wredundant-decls -Woverloaded-virtual -Wreorder
  -Wzero-as-null-pointer-constant -Wno-ignored-qualifiers -Wno-maybe-uninitialized)

function(quillfern_warnings_on_sources)
  set_source_files_properties(${ARGN} DIRECTORY "${PROJECT_SOURCE_DIR}"
    PROPERTIES COMPILE_OPTIONS "${QUILLFERN_WARNING_FLAGS}")
endfunction()

function(quillfern_warnings_on_target target)
  target_compile_options(${target} PRIVATE ${QUILLFERN_WARNING_FLAGS})
endfunction()
