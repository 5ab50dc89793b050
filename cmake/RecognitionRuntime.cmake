# What local recognition needs at run time: every library built into
# recognition\ (found by its output folder), the recognizer program, and
# the data folders (text tables, language data, neural models).

function(kova_collect_recognition_targets dir out)
  set(found ${${out}})
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t ${targets})
    get_target_property(folder ${t} RUNTIME_OUTPUT_DIRECTORY)
    if(folder STREQUAL "${KOVA_BIN_DIR}/recognition")
      list(APPEND found ${t})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    kova_collect_recognition_targets(${sub} found)
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Sets `out` to the targets local recognition runs with (those that exist).
function(kova_recognition_runtime_targets out)
  set(targets)
  kova_collect_recognition_targets(${CMAKE_SOURCE_DIR} targets)
  list(APPEND targets qnyzy32 kova_language tessdata neural_models)
  set(existing)
  foreach(t ${targets})
    if(TARGET ${t})
      list(APPEND existing ${t})
    endif()
  endforeach()
  set(${out} ${existing} PARENT_SCOPE)
endfunction()
