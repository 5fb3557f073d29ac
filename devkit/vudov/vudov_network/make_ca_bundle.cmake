# Writes the PEM certificate blocks of INPUT, and nothing else, to OUTPUT.
# Run at build time: cmake -DINPUT=... -DOUTPUT=... -P make_ca_bundle.cmake
file(READ "${INPUT}" content)
string(REGEX MATCHALL "-----BEGIN CERTIFICATE-----[^-]+-----END CERTIFICATE-----" blocks "${content}")
list(LENGTH blocks count)
if(count EQUAL 0)
  message(FATAL_ERROR "No certificates in ${INPUT}")
endif()
string(REPLACE ";" "\n" bundle "${blocks}")
file(WRITE "${OUTPUT}.tmp" "${bundle}\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
