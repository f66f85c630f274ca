# Writes the seeds of one fuzz target into SEEDS/FUZZ_TARGET from the sample tables' seeds
# (already in SEEDS/fuzz_dbf and SEEDS/fuzz_paradox) and the files of the real tables' folder
# CORPUS, each under a flat name made of its path. Fails when the target ends up with no seed at all.
# cmake -DFUZZ_TARGET=... -DCORPUS=... -DSEEDS=... -P CopySeeds.cmake
set(out "${SEEDS}/${FUZZ_TARGET}")
file(MAKE_DIRECTORY "${out}")

# Copies each file whose lower-case extension matches PATTERN.
function(copy_matching folder pattern prefix)
  file(GLOB_RECURSE files LIST_DIRECTORIES false "${folder}/*")
  foreach(path IN LISTS files)
    get_filename_component(extension "${path}" LAST_EXT)
    string(TOLOWER "${extension}" extension)
    if(extension MATCHES "${pattern}")
      file(RELATIVE_PATH relative "${folder}" "${path}")
      string(REPLACE "/" "_" flat "${prefix}${relative}")
      file(COPY_FILE "${path}" "${out}/${flat}" ONLY_IF_DIFFERENT)
    endif()
  endforeach()
endfunction()

if(FUZZ_TARGET STREQUAL "fuzz_check" OR FUZZ_TARGET STREQUAL "fuzz_rows")
  # Whole tables, as small as the fuzzer's input limit (fuzz.sh), the built samples first.
  copy_matching("${SEEDS}/fuzz_dbf" "" "sample-")
  copy_matching("${SEEDS}/fuzz_paradox" "" "sample-")
  file(GLOB_RECURSE tables LIST_DIRECTORIES false "${CORPUS}/*")
  foreach(path IN LISTS tables)
    file(SIZE "${path}" size)
    if(path MATCHES "\\.([dD][bB][fF]|[dD][bB])$" AND size LESS_EQUAL 70000)
      file(RELATIVE_PATH relative "${CORPUS}" "${path}")
      string(REPLACE "/" "_" flat "${relative}")
      file(COPY_FILE "${path}" "${out}/${flat}" ONLY_IF_DIFFERENT)
    endif()
  endforeach()
elseif(FUZZ_TARGET STREQUAL "fuzz_container")
  # Each database container followed by its memo, and every table: the dBASE header reader's
  # level 7 path reads the field properties.
  copy_matching("${SEEDS}/fuzz_dbf" "" "sample-")
  file(GLOB_RECURSE containers LIST_DIRECTORIES false "${CORPUS}/*.dbc" "${CORPUS}/*.DBC")
  foreach(container IN LISTS containers)
    string(REGEX REPLACE "bc$" "ct" memo "${container}")
    string(REGEX REPLACE "BC$" "CT" memo "${memo}")
    if(EXISTS "${memo}")
      file(RELATIVE_PATH relative "${CORPUS}" "${container}")
      string(REPLACE "/" "_" flat "${relative}")
      execute_process(COMMAND ${CMAKE_COMMAND} -E cat "${container}" "${memo}"
                      OUTPUT_FILE "${out}/${flat}")
    endif()
  endforeach()
  file(GLOB_RECURSE tables LIST_DIRECTORIES false "${CORPUS}/*.dbf" "${CORPUS}/*.DBF")
  foreach(table IN LISTS tables)
    file(READ "${table}" version LIMIT 1 HEX)
    if(version STREQUAL "04" OR version STREQUAL "8c")
      file(RELATIVE_PATH relative "${CORPUS}" "${table}")
      string(REPLACE "/" "_" flat "${relative}")
      file(COPY_FILE "${table}" "${out}/${flat}" ONLY_IF_DIFFERENT)
    endif()
  endforeach()
elseif(FUZZ_TARGET STREQUAL "fuzz_paradox_companions")
  # The primary index shares the table's header layout: the built Paradox samples start it.
  copy_matching("${SEEDS}/fuzz_paradox" "" "sample-")
  copy_matching("${CORPUS}" "^\\.(px|val|[xy][0-9a-f][0-9a-f]|[xy]g[0-9a-f])$" "")
elseif(FUZZ_TARGET STREQUAL "fuzz_xbase_index")
  copy_matching("${CORPUS}" "^\\.(cdx|mdx|idx|ntx|ndx|nsx)$" "")
elseif(FUZZ_TARGET STREQUAL "fuzz_parquet_writer")
  # Columns and values, not tables: kept beside this file (make-parquet-seeds.py wrote them).
  copy_matching("${CMAKE_CURRENT_LIST_DIR}/seeds/fuzz_parquet_writer" "" "")
else()
  message(FATAL_ERROR "CopySeeds.cmake: no seeds are defined for ${FUZZ_TARGET}")
endif()

file(GLOB written "${out}/*")
if(NOT written)
  message(FATAL_ERROR "${FUZZ_TARGET} has no seeds: neither the samples in ${SEEDS} "
                      "nor ${CORPUS} hold a file of its kind")
endif()
