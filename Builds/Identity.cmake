# The product's identity: every build target and the code read it from here.
set(QUILLFERN_PRODUCT_NAME      "Quillfern")
set(QUILLFERN_DESCRIPTION       "Quillfern")
set(QUILLFERN_MANUFACTURER      "KORVIN-AUDIO")
set(QUILLFERN_MANUFACTURER_CODE "Manu")
set(QUILLFERN_PLUGIN_CODE       "qFrn")
set(QUILLFERN_VERSION           "1.0.1")

# The maker's own domain, fixed: the CLAP id is built from it and the name, and
# hosts store projects under that id, whatever web host a build is given.
set(QUILLFERN_MAKER_DOMAIN "korvin-audio.example")

# The maker as maintainer of the Debian package (Name <address>).
set(QUILLFERN_PACKAGE_MAINTAINER "${QUILLFERN_MANUFACTURER} <packages@korvin-audio.example>"
    CACHE STRING "Maintainer of the Debian package")

# The maker's web host (name, optionally with :port). The default sits under the
# reserved .example domain so that no development build talks to a real server;
# a release build sets the vendor's host.
set(QUILLFERN_WEB_HOST "korvin-audio.example" CACHE STRING "The maker's web host (host[:port])")
if(NOT QUILLFERN_WEB_HOST MATCHES "^[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?(:[0-9]+)?$")
  message(FATAL_ERROR "QUILLFERN_WEB_HOST must be a host name, optionally with :port (got '${QUILLFERN_WEB_HOST}')")
endif()

# A domain's labels in reverse order: "korvin-audio.example" -> "example.korvin-audio".
function(_quillfern_reverse_domain domain out)
  string(REPLACE "." ";" labels "${domain}")
  list(REVERSE labels)
  list(JOIN labels "." reversed)
  set(${out} "${reversed}" PARENT_SCOPE)
endfunction()

# The AAX effect identifier: the web host's labels in reverse order, then the name.
string(REGEX REPLACE ":[0-9]+$" "" _quillfern_domain "${QUILLFERN_WEB_HOST}")
_quillfern_reverse_domain("${_quillfern_domain}" _quillfern_reversed)
set(QUILLFERN_AAX_IDENTIFIER "${_quillfern_reversed}.${QUILLFERN_PRODUCT_NAME}")

# The CLAP id: the maker's own domain reversed, then the name, in lower case
# as CLAP ids are written: "example.korvin-audio.quillfern".
_quillfern_reverse_domain("${QUILLFERN_MAKER_DOMAIN}" _quillfern_reversed)
string(TOLOWER "${_quillfern_reversed}.${QUILLFERN_PRODUCT_NAME}" QUILLFERN_CLAP_ID)
