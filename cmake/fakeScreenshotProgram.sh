#!/bin/sh
# Stand-in for the program in the screenshot check's own tests:
#   fakeScreenshotProgram.sh <exit code> --screenshot <file>
# writes a PNG signature to the file, prints its path and exits with the code.
code=$1
printf '\211PNG\r\n\032\n' >"$3"
echo "$3"
exit "$code"
