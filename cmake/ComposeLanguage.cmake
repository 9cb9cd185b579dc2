# cmake -DSOURCE=<language file> -DICON=<ico file> -DOUTPUT=<language file> -P ComposeLanguage.cmake
# Writes the language file SOURCE to OUTPUT with the icon's bytes as upper-case hex in the key "Icon"
# of section "File" (the language dialog shows it beside the language's name).
file(READ "${ICON}" icon HEX)
string(TOUPPER "${icon}" icon)
file(READ "${SOURCE}" text)
string(FIND "${text}" "[File]\n" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${SOURCE} has no [File] section")
endif()
string(REPLACE "[File]\n" "[File]\nIcon=${icon}\n" text "${text}")
file(WRITE "${OUTPUT}.tmp" "${text}")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
