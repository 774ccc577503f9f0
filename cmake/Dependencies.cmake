# libpq and libcups have no CMake package files on Debian 12; find them directly.
find_path(PQ_INCLUDE_DIR libpq-fe.h PATH_SUFFIXES postgresql REQUIRED)
find_library(PQ_LIBRARY pq REQUIRED)
add_library(korbe::pq UNKNOWN IMPORTED)
set_target_properties(korbe::pq PROPERTIES IMPORTED_LOCATION ${PQ_LIBRARY}
                                           INTERFACE_INCLUDE_DIRECTORIES ${PQ_INCLUDE_DIR})

find_path(CUPS_INCLUDE_DIR cups/cups.h REQUIRED)
find_library(CUPS_LIBRARY cups REQUIRED)
add_library(korbe::cups UNKNOWN IMPORTED)
set_target_properties(korbe::cups PROPERTIES IMPORTED_LOCATION ${CUPS_LIBRARY}
                                             INTERFACE_INCLUDE_DIRECTORIES ${CUPS_INCLUDE_DIR})
