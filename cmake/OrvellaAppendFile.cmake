# cmake -DFROM=<file> -DTO=<file> -P OrvellaAppendFile.cmake
# Appends FROM to TO, for build steps that add to a file another step has just written.
file(READ "${FROM}" content)
file(APPEND "${TO}" "\n${content}")
