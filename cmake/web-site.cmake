# Assembles the page around the compiled game (cmake -P, run by the ringshot_site target):
#   -DPAGE=<web/ folder> -DSITE=<output folder> -DICONBAKE=<native ringshot_iconbake>
#   -DPYTHON=<python3> -DPNG=<cmake/web-png.py> [-DBROTLI=<brotli>] [-DZOPFLI=<zopfli>]
# Copies the page's files, draws the icons, and writes the service worker with the list of
# files to keep offline and a version made from their contents: any change to any of them is a
# new service worker, which is how browsers learn that a new version is out. Beside each file
# but the PNGs go its .br (brotli -q 11) and .gz (zopfli, else gzip -9) for hosts that serve them.
foreach(_var PAGE SITE ICONBAKE PYTHON PNG)
  if(NOT ${_var})
    message(FATAL_ERROR "web-site.cmake: -D${_var}=... is required")
  endif()
endforeach()

set(_copied index.html style.css main.js manifest.webmanifest)
foreach(_f ${_copied})
  configure_file("${PAGE}/${_f}" "${SITE}/${_f}" COPYONLY)
endforeach()

# -DBOARD=<origin>: the day's board the page posts to, named in its config.json and in its
# Content-Security-Policy's connect-src, which names nothing else. Without it the config names
# no board, and build/ringshot-board --site answers one that names itself in its place.
if(BOARD)
  if(NOT BOARD MATCHES "^https?://[A-Za-z0-9.-]+(:[0-9]+)?$")
    message(FATAL_ERROR "RINGSHOT_WEB_BOARD=${BOARD} is not an origin (https://host[:port])")
  endif()
  file(WRITE "${SITE}/config.json" "{\"board\": \"${BOARD}\"}\n")
  file(READ "${SITE}/index.html" _page)
  string(REPLACE "connect-src 'self';" "connect-src 'self' ${BOARD};" _page "${_page}")
  file(WRITE "${SITE}/index.html" "${_page}")
else()
  file(WRITE "${SITE}/config.json" "{}\n")
endif()

execute_process(COMMAND "${ICONBAKE}" "${PAGE}/icons.json" "${SITE}" RESULT_VARIABLE _icons)
if(NOT _icons EQUAL 0)
  message(FATAL_ERROR "the icons could not be drawn")
endif()
file(READ "${PAGE}/icons.json" _icons_json)
string(JSON _icon_count LENGTH "${_icons_json}" Icons)
math(EXPR _last "${_icon_count} - 1")
foreach(_i RANGE ${_last})
  string(JSON _file GET "${_icons_json}" Icons ${_i} file)
  execute_process(COMMAND "${PYTHON}" "${PNG}" "${SITE}/${_file}" "${SITE}/${_file}"
    RESULT_VARIABLE _png)
  if(NOT _png EQUAL 0)
    message(FATAL_ERROR "${_file} could not be recompressed")
  endif()
endforeach()

# Everything the game needs offline; "./" is the page's address itself. The larger icons are
# the browser's, fetched when the game is installed, so they are not kept.
# The config too: an offline load still knows its board.
set(_files ringshot.js ringshot.wasm ringshot.data ${_copied} config.json icon-32.png)
set(_hashes "")
set(_list "'./'")
foreach(_f ${_files})
  if(NOT EXISTS "${SITE}/${_f}")
    message(FATAL_ERROR "web-site.cmake: ${SITE}/${_f} is missing")
  endif()
  file(SHA256 "${SITE}/${_f}" _h)
  string(APPEND _hashes "${_f}:${_h}\n")
  string(APPEND _list ", '${_f}'")
endforeach()
string(SHA256 _version "${_hashes}")
string(SUBSTRING "${_version}" 0 16 VERSION)
set(FILES "${_list}")
configure_file("${PAGE}/sw.js" "${SITE}/sw.js" @ONLY)

# The compressed copies, made from the final files.
foreach(_f ${_files} sw.js)
  if(_f MATCHES "\\.png$")
    continue()
  endif()
  set(_in "${SITE}/${_f}")
  if(BROTLI)
    execute_process(COMMAND "${BROTLI}" -f -q 11 -o "${_in}.br" "${_in}" RESULT_VARIABLE _rc)
    if(NOT _rc EQUAL 0)
      message(FATAL_ERROR "brotli failed on ${_f}")
    endif()
  else()
    file(REMOVE "${_in}.br")
  endif()
  if(ZOPFLI)
    execute_process(COMMAND "${ZOPFLI}" -c "${_in}" OUTPUT_FILE "${_in}.gz" RESULT_VARIABLE _rc)
  else()
    execute_process(COMMAND gzip -9 -n -c "${_in}" OUTPUT_FILE "${_in}.gz" RESULT_VARIABLE _rc)
  endif()
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "${_f}.gz could not be made")
  endif()
endforeach()
