# Run at build time: links each verified model folder of the weights cache into the staged
# resources/Models, and removes a link whose folder has gone. A missing cache is not an error.
#   cmake -DCACHE=<weights cache> -DMODELS=<build>/resources/Models -DNAMES=a;b -P StageModels.cmake
foreach(name IN LISTS NAMES)
  set(source "${CACHE}/${name}")
  set(target "${MODELS}/${name}")
  if(EXISTS "${source}/.verified" AND EXISTS "${source}/model.bin")
    file(MAKE_DIRECTORY "${MODELS}")
    if(NOT IS_SYMLINK "${target}")
      file(REMOVE_RECURSE "${target}")
      file(CREATE_LINK "${source}" "${target}" SYMBOLIC)
    endif()
  elseif(IS_SYMLINK "${target}")
    file(REMOVE "${target}")
  endif()
endforeach()
