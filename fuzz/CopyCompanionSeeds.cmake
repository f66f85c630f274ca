# Copies the Paradox index and validity-check files of the sample corpus into a folder of seeds,
# each under a flat name made of its path: cmake -DCORPUS=... -DSEEDS=... -P CopyCompanionSeeds.cmake
file(MAKE_DIRECTORY ${SEEDS})
file(GLOB_RECURSE files LIST_DIRECTORIES false ${CORPUS}/*)
foreach(path IN LISTS files)
  get_filename_component(extension ${path} LAST_EXT)
  string(TOLOWER "${extension}" extension)
  if(extension MATCHES "^\\.(px|val|[xy][0-9a-f][0-9a-f]|[xy]g[0-9a-f])$")
    file(RELATIVE_PATH relative ${CORPUS} ${path})
    string(REPLACE "/" "_" flat "${relative}")
    file(COPY_FILE ${path} ${SEEDS}/${flat} ONLY_IF_DIFFERENT)
  endif()
endforeach()
