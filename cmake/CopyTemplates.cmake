# Copies the template library and the scratch overlay next to the program:
#   cmake -DSOURCE=<data folder> -DDEST=<program folder> -DFOLDERS=a,b -P CopyTemplates.cmake
# file(COPY) skips files that are already up to date, so a rebuild copies
# only what changed; a folder that does not exist is passed over.
string(REPLACE "," ";" FOLDERS "${FOLDERS}")
foreach(folder ${FOLDERS})
  if(IS_DIRECTORY "${SOURCE}/${folder}")
    file(COPY "${SOURCE}/${folder}" DESTINATION "${DEST}")
  endif()
endforeach()
if(EXISTS "${SOURCE}/M12.png")
  file(COPY "${SOURCE}/M12.png" DESTINATION "${DEST}")
endif()
