#!/bin/sh
# Stands in for the web browser in the window tests: Wine's winebrowser runs
# it with the address, and it appends that address to the log file.
printf '%s\n' "$1" >> "${SAVEEDIT_BROWSER_LOG:?}"
