# Sourced after the Wine prefix exists: a virtual desktop of 1024x768 for
# every program of the prefix, and the caption-button font in the prefix
# (Wine does not load it from its own font folder).
wine_desktop_setup() {
  local wine=${WINELOADER:-/usr/lib/wine/wine64}
  "$wine" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
  "$wine" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f >/dev/null 2>&1
  mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
  cp -f /usr/share/wine/fonts/marlett.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
}
