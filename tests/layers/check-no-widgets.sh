#!/bin/sh
# Fails when one of the programs given needs Qt Gui or Qt Widgets.
status=0
for program in "$@"; do
    needed=$(readelf -d "$program") || { echo "cannot read $program"; exit 1; }
    if echo "$needed" | grep -E 'libQt6(Gui|Widgets)'; then
        echo "$program needs Qt Gui or Widgets"
        status=1
    fi
    echo "$needed" | grep -q 'libQt6Core' || { echo "$program: no libQt6Core in its needs, check the check"; status=1; }
done
exit $status
