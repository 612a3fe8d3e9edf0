# Run by cpack on the staged files before it packs them
# (CPACK_PRE_BUILD_SCRIPTS). install() gives each file its mode, but makes
# folders through the builder's umask, so that under umask 077 every folder
# of the package would be readable by its owner alone: the folders are set
# to 0755 here, whoever built them under whatever umask.
file(CHMOD_RECURSE "${CPACK_TEMPORARY_DIRECTORY}"
     DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
