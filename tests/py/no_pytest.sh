#!/bin/sh
# Stands in for the interpreter when no python3 with pytest was found at configure time.
echo "no python3 with pytest: install python3-pytest (tools/dev.sh does) and configure again" >&2
exit 1
