# Shared one-statement database routines (DataHoraServidor, LookupValor, InsereClausulaIn...).
korbe_add_library(korbe_routines
  ${CMAKE_CURRENT_LIST_DIR}/SharedRoutines.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SharedRoutines.h)
target_link_libraries(korbe_routines PUBLIC korbe_session korbe_data Qt6::Core)
