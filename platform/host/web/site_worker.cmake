# Writes the site's service worker, SITE/service-worker.js, from TEMPLATE: every other file of
# the folder SITE with its SHA-256, and the site's version, made of them. Run by the build
# after the site's files are in place:
#   cmake -DSITE=DIR -DTEMPLATE=service_worker.js -P site_worker.cmake
if(NOT SITE OR NOT TEMPLATE)
  message(FATAL_ERROR "usage: cmake -DSITE=DIR -DTEMPLATE=FILE -P site_worker.cmake")
endif()
file(GLOB names RELATIVE ${SITE} LIST_DIRECTORIES false ${SITE}/*)
list(REMOVE_ITEM names service-worker.js)
list(SORT names)
set(MIRVO_SITE_FILES "")
foreach(name ${names})
  if(NOT name MATCHES "^[A-Za-z0-9][A-Za-z0-9._-]*$")
    message(FATAL_ERROR "${SITE}/${name}: a site file's name is letters, digits, '.', '_' and '-'")
  endif()
  file(SHA256 ${SITE}/${name} hash)
  string(APPEND MIRVO_SITE_FILES "  ['${name}', '${hash}'],\n")
endforeach()
string(SHA256 version "${MIRVO_SITE_FILES}")
string(SUBSTRING ${version} 0 16 MIRVO_SITE_VERSION)
# Written only when it changed, so that the browser sees a new worker only for a new site.
configure_file(${TEMPLATE} ${SITE}/service-worker.js @ONLY)
