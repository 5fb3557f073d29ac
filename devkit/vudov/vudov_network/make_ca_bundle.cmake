# Writes the PEM certificate blocks of INPUT, and nothing else, to OUTPUT.
# Included at configure time with INPUT and OUTPUT set. The output is written
# only when its text changes, so an unchanged bundle rebuilds nothing.
file(READ "${INPUT}" content)
string(REGEX MATCHALL "-----BEGIN CERTIFICATE-----[^-]+-----END CERTIFICATE-----" blocks "${content}")
list(LENGTH blocks count)
if(count EQUAL 0)
  message(FATAL_ERROR "No certificates in ${INPUT}")
endif()
string(REPLACE ";" "\n" bundle "${blocks}")
file(CONFIGURE OUTPUT "${OUTPUT}" CONTENT "${bundle}\n" @ONLY)
