# Corrects the LV2 descriptions that the framework writes beside the module,
# run after each link of the LV2 target (cmake -DBUNDLE=<folder> -P this file).
# URI, ports, parameters and state keys stay as written; only statements
# outside their vocabulary's domain or range are mended, so that the bundle
# validates:
# - the plug-in carries doap properties, so it is also a doap:Project;
# - a switch parameter is no port: port properties do not apply to it;
# - the preset's state key is declared, with a label;
# - the UI's noUserResize is a feature and the options interface is extension
#   data, not the other way round.
if(NOT BUNDLE)
  message(FATAL_ERROR "BUNDLE (the .lv2 folder) is required")
endif()

file(READ "${BUNDLE}/dsp.ttl" _dsp)
if(NOT _dsp MATCHES "doap:Project")
  string(REPLACE "\ta lv2:Plugin ;\n\tdoap:name" "\ta lv2:Plugin , doap:Project ;\n\tdoap:name" _dsp "${_dsp}")
  string(REPLACE "\tlv2:portProperty lv2:enumeration , lv2:toggled ;\n" "" _dsp "${_dsp}")
  string(APPEND _dsp "\nplug:Program\n\ta rdf:Property ;\n\trdfs:label \"Program\" .\n")
  file(WRITE "${BUNDLE}/dsp.ttl" "${_dsp}")
endif()

file(READ "${BUNDLE}/ui.ttl" _ui)
string(REPLACE "\t\topts:interface ,\n\t\tui:noUserResize ,\n\t\tui:resize ;" "\t\topts:interface ,\n\t\tui:resize ;" _ui "${_ui}")
string(REPLACE "\t\tui:noUserResize ,\n\t\topts:interface ,\n\t\topts:options ;" "\t\tui:noUserResize ,\n\t\topts:options ;" _ui "${_ui}")
file(WRITE "${BUNDLE}/ui.ttl" "${_ui}")
