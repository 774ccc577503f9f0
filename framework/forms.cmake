# The window framework: base windows, list window base, filter panel, lookup button and its
# search dialog, the message dialog.
korbe_add_library(korbe_framework
  TkbFiltro.cpp TkbFiltro.h
  PesquisaGlobal.cpp PesquisaGlobal.h
  TF_PesquisaGlobal_kb.cpp TF_PesquisaGlobal_kb.h TF_PesquisaGlobal_kb.ui
  TkbPesquisa.cpp TkbPesquisa.h
  TCF_Global_Form7.cpp TCF_Global_Form7.h TCF_Global_Form7.ui
  TCF_Single_Form7.cpp TCF_Single_Form7.h TCF_Single_Form7.ui
  TCF_EntryGrid7.cpp TCF_EntryGrid7.h TCF_EntryGrid7.ui
  TF_Mensagem7.cpp TF_Mensagem7.h TF_Mensagem7.ui
)
target_link_libraries(korbe_framework PUBLIC korbe_routines korbe_ui korbe_data Qt6::Widgets
                                             Qt6::PrintSupport Qt6::Multimedia)
